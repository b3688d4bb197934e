// Fuzz target of the node provider's readers of outside text: the node
// status command's membership lines, the adapter monitor's list report and
// the node lists of logical host rows. Besides what the sanitizers catch, it
// checks their promises: a membership status is 1, 2 or 6; at most four ids
// are read from a line; one reading for several nodes answers for each what
// a reading for that node alone answers; a group name is a prefix of its line without blank,
// tab or line end; a node is in a list exactly when it is one of the list's
// comma-separated elements.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/cnode.hpp"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "promise broken: %s\n", what);
        std::abort();
    }
}

// The same test, written the slow obvious way.
bool in_list_slowly(std::string_view list, std::string_view node) {
    std::string element;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || list[i] == ',') {
            if (element == node) return true;
            element.clear();
        } else {
            element += list[i];
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    // The first byte picks the node id and whether it is the local node.
    int id = size > 0 ? data[0] % 8 : 0;
    bool local = size > 0 && (data[0] & 0x80) != 0;
    orv::cnode::MembershipScan scan(local, id);
    constexpr int kNodes = 8;
    orv::cnode::Membership all({7, 0, 1, 2, 3, 4, 5, 6});
    std::vector<orv::cnode::MembershipScan> each;
    for (int n = 0; n < kNodes; ++n) each.emplace_back(local, n);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        std::string_view line = text.substr(start, end - start);
        start = end;

        int before = scan.status();
        scan.feed(line);
        all.feed(line);
        for (auto &one : each) one.feed(line);
        int after = scan.status();
        check(after == 1 || after == 2 || after == 6, "status is a state code");
        if (auto ids = orv::cnode::membership_ids(line)) {
            check(ids->size() <= 4, "at most four ids");
            check(before != 1 || after == 1, "a member is never taken back by a list");
        }

        std::string_view group = orv::cnode::afg_group_of(line);
        check(line.substr(0, group.size()) == group, "group is a prefix of its line");
        check(group.find_first_of(" \t\n") == std::string_view::npos, "group holds no blank, tab or line end");
        check(group != "bkggrp", "the header word names no group");

        std::size_t colon = line.find(':');
        std::string_view list = colon == std::string_view::npos ? line : line.substr(colon + 1);
        std::string_view node = colon == std::string_view::npos ? std::string_view{} : line.substr(0, colon);
        check(orv::cnode::in_node_list(list, node) == in_list_slowly(list, node), "exact element match");
        if (auto two = orv::cnode::first_two_tokens(line)) {
            check(!two->first.empty() && !two->second.empty(), "tokens are not empty");
            check(two->first.find(':') == std::string_view::npos, "tokens hold no colon");
            check(two->second.find(':') == std::string_view::npos, "tokens hold no colon");
        }
    }
    for (int n = 0; n < kNodes; ++n)
        check(all.status(n, local) == each[static_cast<std::size_t>(n)].status(), "one reading for every node");
    return 0;
}
