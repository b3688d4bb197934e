// The public network's core: the public network controller (type 11), an
// adapter failover group of a node named node.group, and its adapters (type
// 16), named node.group.adapter. The group's state and active adapter, and
// an adapter's state, come from the adapter monitor's report on the group,
// the group's adapters from the monitor's configuration file /etc/afgconfig
// on the node, read through the remote shell. The monitor is asked only
// about a node that is a cluster member.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/net_parse.hpp"
#include "util/answers.hpp"

namespace orv::public_nc {

// The group's state from line 1 of the report (the monitor's exit status
// checked); the "not monitored" state for a node that is not a cluster
// member. Nothing when the name is no node.group, the node's state cannot
// be read or the report has no such line.
std::optional<net::StateAnswer> state(std::string_view name);

// The active adapter: line 3 of the group report, the report's exit status
// not looked at; empty for a node that is not a cluster member. Nothing as
// for state.
std::optional<std::string> active_adapter(std::string_view name);

// The adapters on the group's line of the node's /etc/afgconfig, in the
// order of the line, each named "<name>.<adapter>" and labelled by the
// adapter. The file is read through the remote shell on the node's HA host
// address for every node, this one included. Nothing when the name is no
// node.group, the node has no address or the command cannot start.
std::optional<std::vector<Rsrc>> children(std::string_view name);

// An adapter's state: "active" (1) when line 3 of its group's report (the
// monitor's exit status checked) names it, else "Unknown" (6), also for a
// node that is not a cluster member. Nothing when the name is no
// node.group.adapter, the node's state cannot be read or the report has no
// such line.
std::optional<net::StateAnswer> adapter_state(std::string_view name);

}  // namespace orv::public_nc
