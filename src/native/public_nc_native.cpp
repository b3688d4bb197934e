// An adapter failover group of a node (type 11), named node.group: its
// state and active adapter from the adapter monitor's report on the group,
// and its adapters from the monitor's configuration file /etc/afgconfig on
// the node, read through the remote shell. The monitor is asked only about
// a node that is a cluster member.
#include "core/cnode.hpp"
#include "core/group_report.hpp"
#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"
#include "util/command_lines.hpp"

namespace {

std::optional<orv::net::NodePart> group_name(const char *name) {
    if (name == nullptr) return std::nullopt;
    return orv::net::split_node_name(name);
}

}  // namespace

extern "C" {

int orvadm_get_public_nc_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        std::optional<orv::net::NodePart> group = group_name(name);
        if (!group || state == nullptr) return 0;
        std::optional<orv::net::GroupReport> report = orv::net::group_report(group->node, group->rest);
        if (!report) return 0;
        orv::net::StateAnswer answer = orv::net::group_status("");  // not monitored
        if (report->asked) {
            std::optional<std::string_view> status = report->line(1, orv::net::Exit::checked);
            if (!status) return 0;
            answer = orv::net::group_status(*status);
        }
        return orv::make_state(state, answer.code, answer.text);
    });
}

// The active adapter: line 3 of the group report; empty for a node that is
// not a cluster member. The report's exit status is not looked at.
int orvadm_get_public_nc_props(int, const char *name, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        std::optional<orv::net::NodePart> group = group_name(name);
        if (!group) return 0;
        std::optional<orv::net::GroupReport> report = orv::net::group_report(group->node, group->rest);
        if (!report) return 0;
        std::string_view active;
        if (report->asked) {
            std::optional<std::string_view> line = report->line(3, orv::net::Exit::ignored);
            if (!line) return 0;
            active = *line;
        }
        orv::PropList list;
        if (!list.add(ORVADM_PROP_ACTIVE_ADAPTER, active)) return 0;
        return list.hand_over(props);
    });
}

int orvadm_get_public_nc_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {ORVADM_TYPE_PNC_ADAPTER});
}

// The adapters on the group's line of the node's /etc/afgconfig, in the
// order of the line. The file is read through the remote shell on the
// node's HA host address for every node, this one included.
int orvadm_get_public_nc_children(int, const char *name, orvadm_rsrc_t ***children) {
    return orv::c_entry(0, [&] {
        std::optional<orv::net::NodePart> group = group_name(name);
        if (!group || children == nullptr) return 0;
        std::optional<std::string> hahost = orv::cnode::hahost(group->node);
        if (!hahost) return 0;
        std::optional<std::vector<std::string>> adapters;
        orv::CommandResult read =
            orv::run_lines(orv::cmdline::afgconfig_line(*hahost), orv::kDefaultLineMax, [&](std::string_view line) {
                if (!adapters) adapters = orv::net::afgconfig_adapters(line, group->rest);
            }, orv::Remote{*hahost});
        if (!read.started) return 0;
        orv::RsrcList list;
        for (const std::string &adapter : adapters.value_or(std::vector<std::string>{})) {
            if (!list.add(ORVADM_TYPE_PNC_ADAPTER, orv::provider::dotted_name(name, adapter), adapter)) return 0;
        }
        return list.hand_over(children, true);
    });
}

int orvadm_get_public_nc_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_public_nc_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_public_nc_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_public_nc_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

// An adapter node.group.adapter is a child, labelled group.adapter; the
// parent's name is not looked at.
int orvadm_is_public_nc_child(int, const char *, int child_type, const char *child_name, char **label) {
    return orv::c_entry(0, [&] {
        return orv::provider::per_node_child(child_type, ORVADM_TYPE_PNC_ADAPTER, child_name, label,
                                             [](std::string_view, std::string_view rest) { return std::string(rest); });
    });
}

}  // extern "C"
