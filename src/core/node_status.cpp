// The node status commands and the adapter monitor's groups: what the node
// status command says of membership, whether the cluster framework answers,
// and which adapter failover groups a node has, for the node provider and
// the providers that ask about nodes.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cnode.hpp"
#include "core/node_status.hpp"
#include "kit/numbers.hpp"
#include "orvadm/cnode.h"
#include "orvadm/records.h"
#include "platform/paths.hpp"
#include "platform/root.hpp"
#include "platform/runner.hpp"
#include "util/cdb_ref.hpp"
#include "util/command_lines.hpp"

namespace orv::cnode {

namespace {

constexpr std::string_view kUnknownMembership = "membership: unknown";
constexpr std::string_view kMembershipWord = "membership";
constexpr std::string_view kNoGroup = "bkggrp";
// The most adapter failover groups a report may name; a node has a few.
constexpr std::size_t kMaxGroups = 1024;
// "membership: %d %d %d %d" reads at most four ids.
constexpr std::size_t kMaxMembershipIds = 4;

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One %d conversion as sscanf makes it: white space, an optional sign and at
// least one digit. A number beyond int is kept as a value no id can equal.
std::optional<long long> scan_int(std::string_view text, std::size_t &pos) {
    std::size_t i = pos;
    while (i < text.size() && is_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t digits = i;
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value <= LLONG_MAX / 100) value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digits) return std::nullopt;
    pos = i;
    return negative ? -value : value;
}

}  // namespace

std::optional<std::vector<long long>> membership_ids(std::string_view line) {
    if (line.substr(0, kUnknownMembership.size()) == kUnknownMembership) return std::nullopt;
    if (line.substr(0, kMembershipWord.size()) != kMembershipWord) return std::nullopt;
    std::vector<long long> ids;
    // The pattern's literal text: "membership" then ":".
    std::size_t pos = kMembershipWord.size();
    if (pos >= line.size() || line[pos] != ':') return ids;
    ++pos;
    while (ids.size() < kMaxMembershipIds) {
        std::optional<long long> v = scan_int(line, pos);
        if (!v) break;
        ids.push_back(*v);
    }
    return ids;
}

Membership::Membership(std::vector<int> ids) : ids_(std::move(ids)) {
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
    listed_.assign(ids_.size(), false);
}

void Membership::feed(std::string_view line) {
    if (line.substr(0, kUnknownMembership.size()) == kUnknownMembership) {
        // An unknown line overrides every list before it.
        unknown_ = true;
        listed_.assign(ids_.size(), false);
        return;
    }
    std::optional<std::vector<long long>> ids = membership_ids(line);
    if (!ids) return;
    for (long long id : *ids) {
        auto at = std::lower_bound(ids_.begin(), ids_.end(), id, [](int a, long long b) { return a < b; });
        if (at != ids_.end() && *at == id) listed_[static_cast<std::size_t>(at - ids_.begin())] = true;
    }
}

int Membership::status(int id, bool local_node) const {
    auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (at != ids_.end() && *at == id && listed_[static_cast<std::size_t>(at - ids_.begin())]) return ORVADM_MEMBER;
    if (!unknown_) return ORVADM_NOT_MEMBER;
    return local_node ? ORVADM_NOT_MEMBER : ORVADM_MEMBERSHIP_UNKNOWN;
}

std::optional<MembershipReading> read_membership(std::vector<int> ids, const OutputLines &also) {
    std::optional<std::string> local = local_node_name();
    if (!local) return std::nullopt;
    if (::access(rooted(paths::kMembview).c_str(), X_OK) != 0) return std::nullopt;
    MembershipReading reading{std::move(*local), Membership(std::move(ids))};
    CommandResult run = run_lines(cmdline::membview_line(), kDefaultLineMax, [&](std::string_view line) {
        reading.membership.feed(line);
        if (also) also(line);
    });
    if (!run.started) return std::nullopt;
    return reading;
}

int membership_state(int membership) {
    switch (membership) {
    case ORVADM_MEMBER:
        return ORVADM_STATE_UP;
    case ORVADM_NOT_MEMBER:
        return ORVADM_STATE_DOWN;
    default:
        return ORVADM_STATE_UNKNOWN;
    }
}

std::optional<int> NodeStates::state_code(const std::string &node) {
    if (!configured_) {
        configured_ = true;
        Cdb cdb = Cdb::cluster();
        std::optional<std::string> count = cdb ? cdb.value(keys::kNumberNodes) : std::nullopt;
        if (count) hosts_ = node_hostnames(cdb.get(), atoi_clamped(*count));
    }
    // The node's number as GetNodeID finds it.
    int id = node_number(hosts_, node);
    if (id < 0) return std::nullopt;
    if (!read_) {
        read_ = true;
        // Every number GetNodeID can answer: the numbers before the first gap.
        std::vector<int> ids;
        for (const NodeHost &h : hosts_) {
            if (h.id != static_cast<int>(ids.size())) break;
            ids.push_back(h.id);
        }
        reading_ = read_membership(std::move(ids), also_);
    }
    if (!reading_) return std::nullopt;
    return membership_state(reading_->membership.status(id, reading_->local == node));
}

std::optional<int> membership(const std::string &node, int id) {
    // Always run here: the answer is the membership as this node sees it.
    std::optional<MembershipReading> reading = read_membership({id});
    if (!reading) return std::nullopt;
    return reading->membership.status(id, reading->local == node);
}

bool framework_responds() {
    // waitcap ends the status command after 3 seconds and exits 0 only when
    // it finished in time with status 0.
    return run_status(cmdline::framework_check_line()).succeeded();
}

std::optional<int> state_code(const std::string &node) {
    NodeStates states;
    return states.state_code(node);
}

std::string_view afg_group_of(std::string_view line) {
    // A NUL ends the line's text as the report's reader sees it.
    std::size_t end = line.find_first_of(std::string_view(" \t\n\0", 4));
    std::string_view word = line.substr(0, end);
    return word == kNoGroup ? std::string_view{} : word;
}

std::optional<std::vector<std::string>> afg_groups(const std::string &node) {
    std::optional<std::string> local = local_node_name();
    if (!local) return std::nullopt;
    std::string line;
    std::string host;  // the host reached through rsh, empty for this node
    if (node == *local) {
        // The node itself: the local monitor, without asking its state.
        if (::access(rooted(paths::kAfgstat).c_str(), X_OK) != 0) return std::nullopt;
        line = cmdline::afg_groups_line();
    } else {
        // Another node: through rsh on its HA host address when it is a
        // member, else under its own name.
        std::optional<int> code = state_code(node);
        if (!code) return std::nullopt;
        host = node;
        if (*code == ORVADM_STATE_UP) {
            std::optional<std::string> address = hahost(node);
            if (!address) return std::nullopt;
            host = *address;
        }
        line = cmdline::afg_groups_remote_line(host);
    }
    // A report of more groups than any node has (a flood of output) is
    // refused as a whole; the rest of it is read without being kept, so an
    // endless report holds no more than that.
    std::vector<std::string> groups;
    bool overflow = false;
    auto take = [&](std::string_view l) {
        std::string_view group = afg_group_of(l);
        if (group.empty() || overflow) return;
        if (groups.size() == kMaxGroups) {
            overflow = true;
            groups.clear();
            return;
        }
        groups.emplace_back(group);
    };
    CommandResult run = host.empty() ? run_lines(line, kDefaultLineMax, take)
                                     : run_lines(line, kDefaultLineMax, take, Remote{host});
    if (!run.started || overflow) return std::nullopt;
    return groups;
}

}  // namespace orv::cnode
