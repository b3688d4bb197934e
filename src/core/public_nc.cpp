// The public network's core: a group's state, active adapter and adapters,
// and an adapter's state, from the adapter monitor on the group's node.
#include "core/public_nc.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cnode.hpp"
#include "core/group_report.hpp"
#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "orvadm/providers.h"
#include "platform/runner.hpp"
#include "util/answers.hpp"
#include "util/command_lines.hpp"

namespace orv::public_nc {

// Answers for an adapter failover group and its adapters: the name is split first, and a name that
// does not split gives nothing. The state, the active adapter and an adapter's state then come
// from the group's report, where a missing report or line gives nothing and a report that was not
// asked for gives a fixed answer. The adapter list takes another path, a command run on the node's
// HA host address. Nothing is kept between calls.
std::optional<net::StateAnswer> state(std::string_view name) {
    std::optional<net::NodePart> group = net::split_node_name(name);
    if (!group) return std::nullopt;
    std::optional<net::GroupReport> report = net::group_report(group->node, group->rest);
    if (!report) return std::nullopt;
    if (!report->asked) return net::group_status("");  // not monitored
    std::optional<std::string_view> status = report->line(1, net::Exit::checked);
    if (!status) return std::nullopt;
    return net::group_status(*status);
}

std::optional<std::string> active_adapter(std::string_view name) {
    std::optional<net::NodePart> group = net::split_node_name(name);
    if (!group) return std::nullopt;
    std::optional<net::GroupReport> report = net::group_report(group->node, group->rest);
    if (!report) return std::nullopt;
    // An empty string, not nothing, so that a caller can tell a group that is not monitored from a
    // failed query.
    if (!report->asked) return std::string();
    std::optional<std::string_view> line = report->line(3, net::Exit::ignored);
    if (!line) return std::nullopt;
    return std::string(*line);
}

std::optional<std::vector<Rsrc>> children(std::string_view name) {
    std::optional<net::NodePart> group = net::split_node_name(name);
    if (!group) return std::nullopt;
    std::optional<std::string> hahost = cnode::hahost(group->node);
    if (!hahost) return std::nullopt;
    std::optional<std::vector<std::string>> adapters;
    CommandResult read = run_lines(
        cmdline::afgconfig_line(*hahost), kDefaultLineMax,
        [&](std::string_view line) {
            // The first line that yields a list for the group wins; later lines are still read but
            // no longer parsed.
            if (!adapters) adapters = net::afgconfig_adapters(line, group->rest);
        },
        Remote{*hahost});
    // Only a command that did not start is a failure. When no line yields a list, adapters stays
    // unset and the answer is an empty list.
    if (!read.started) return std::nullopt;
    std::vector<Rsrc> out;
    for (const std::string &adapter : adapters.value_or(std::vector<std::string>{}))
        out.push_back(Rsrc{ORVADM_TYPE_PNC_ADAPTER, provider::dotted_name(name, adapter), adapter});
    return out;
}

std::optional<net::StateAnswer> adapter_state(std::string_view name) {
    std::optional<net::AdapterName> adapter = net::split_adapter_name(name);
    if (!adapter) return std::nullopt;
    std::optional<net::GroupReport> report = net::group_report(adapter->node, adapter->group);
    if (!report) return std::nullopt;
    bool active = false;
    if (report->asked) {
        std::optional<std::string_view> line = report->line(3, net::Exit::checked);
        if (!line) return std::nullopt;
        // The whole line must equal the adapter part of the name. When the monitor was not asked,
        // active stays false and the answer is "Unknown".
        active = *line == adapter->adapter;
    }
    if (active) return net::StateAnswer{ORVADM_STATE_UP, "active"};
    return net::StateAnswer{ORVADM_STATE_UNKNOWN, "Unknown"};
}

}  // namespace orv::public_nc
