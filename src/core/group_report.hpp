// The adapter monitor's report on one adapter failover group of a node, as
// the public network providers read it: line 1 is the group's status, line
// 3 its active adapter. One function fetches it for the group's state, the
// group's active adapter and an adapter's state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/provider.hpp"

namespace orv::net {

// Whether a line of the report counts only when the monitor ended with
// status 0.
enum class Exit { checked, ignored };

struct GroupReport {
    // False for a node that is not a cluster member: the monitor is not
    // asked about it, and the report has no lines.
    bool asked = false;
    // The monitor's run and its first three lines, with their line ends.
    provider::FirstLines output;

    // Line n (from 1, up to 3) without its line end, of a report that
    // started and has that many lines and, with Exit::checked, ended with
    // status 0; nothing otherwise.
    std::optional<std::string_view> line(std::size_t n, Exit exit) const;
};

// The report on the group of the node: the monitor runs on this node, and
// only for a node that is a cluster member. Nothing when the node's state
// cannot be read.
std::optional<GroupReport> group_report(const std::string &node, std::string_view group);

}  // namespace orv::net
