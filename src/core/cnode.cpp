// The cluster node's core (type 5): the node lists of logical hosts, the
// local node's name, a node's address, state, children and the logical
// hosts it can master; the node status commands and adapter groups it
// reports from are in node_status.cpp.
#include <sys/utsname.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cnode.hpp"
#include "core/provider.hpp"
#include "kit/numbers.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/config.hpp"

namespace orv::cnode {

bool in_node_list(std::string_view list, std::string_view node) {
    for (;;) {
        std::size_t comma = list.find(',');
        // For the last name comma is npos, so substr takes the whole remainder. Names are compared
        // without trimming, so in "n1, n2" the second name is " n2" and does not match n2.
        if (list.substr(0, comma) == node) return true;
        if (comma == std::string_view::npos) return false;
        list.remove_prefix(comma + 1);
    }
}

std::optional<std::pair<std::string_view, std::string_view>> first_two_tokens(std::string_view row) {
    std::string_view tokens[2];
    std::size_t found = 0, pos = 0;
    while (found < 2 && pos < row.size()) {
        std::size_t colon = row.find(':', pos);
        std::size_t end = colon == std::string_view::npos ? row.size() : colon;
        // An empty field has end equal to pos and is not stored: ":a::b" gives a and b. The views
        // point into row and are valid only while its text is.
        if (end > pos) tokens[found++] = row.substr(pos, end - pos);
        pos = end + 1;
    }
    if (found < 2) return std::nullopt;
    return std::make_pair(tokens[0], tokens[1]);
}

std::optional<std::string> local_node_name() {
    struct utsname u;
    if (uname(&u) < 0) return std::nullopt;
    // The length is bounded by the array, so the copy stays inside nodename even if no terminator
    // is found there.
    return std::string(u.nodename, strnlen(u.nodename, sizeof u.nodename));
}

std::optional<std::string> hahost(const std::string &node) {
    Cdb cdb = Cdb::cluster();
    std::optional<int> id = config::node_id(cdb, node);
    if (!id) return std::nullopt;
    return cdb.value(node_key(*id, "hahost"));
}

std::optional<int> state(const std::string &node) {
    // The configuration file is closed before the status command runs.
    std::optional<int> id = config::node_id(Cdb::cluster(), node);
    if (!id) return std::nullopt;
    // The qualifier is needed: the new variable hides the function of the same name from its own
    // declaration on.
    std::optional<int> membership = cnode::membership(node, *id);
    if (!membership) return std::nullopt;
    return membership_state(*membership);
}

std::optional<std::vector<Rsrc>> children(const std::string &node) {
    std::optional<std::vector<std::string>> groups = afg_groups(node);
    if (!groups) return std::nullopt;
    std::vector<Rsrc> out;
    for (const std::string &g : *groups) out.push_back(Rsrc{ORVADM_TYPE_PUBLIC_NC, provider::dotted_name(node, g), g});

    Cdb cdb = Cdb::cluster();
    std::optional<int> id = config::node_id(cdb, node);
    if (!id) return std::nullopt;
    std::optional<std::string> nets = cdb.value(keys::kNumberNets);
    if (!nets) return std::nullopt;
    // Interfaces are numbered from 0, so a count of 2 reads 0 and 1; a count of zero or less adds
    // no private controller.
    for (int i = 0, n = atoi_clamped(*nets); i < n; ++i) {
        std::optional<std::string> ifname = cdb.value(node_key(*id, "if", i));
        // One absent interface discards the whole answer, including the adapter groups already
        // collected, so a caller never gets a partial list.
        if (!ifname) return std::nullopt;
        out.push_back(Rsrc{ORVADM_TYPE_PRIVATE_NC, node + "." + *ifname, *ifname});
    }
    return out;
}

std::optional<std::vector<Rsrc>> poss_mastered(std::string_view node) {
    Cdb ccd = Cdb::ccd();
    if (!ccd) return std::nullopt;
    std::vector<Rsrc> out;
    ccd.each("LOGHOST", [&](std::string_view row) {
        auto fields = first_two_tokens(row);
        // A row with fewer than two fields is passed over. The host is copied into strings because
        // the fields are views into the row. If no row matches, the answer is an empty list,
        // distinct from nothing.
        if (fields && in_node_list(fields->second, node))
            out.push_back(Rsrc{ORVADM_TYPE_LHOST, std::string(fields->first), std::string(fields->first)});
        return true;
    });
    return out;
}

}  // namespace orv::cnode
