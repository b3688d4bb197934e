// A public network adapter (type 16), named node.group.adapter: active when
// the adapter monitor's report on its group names it as the group's active
// adapter. The monitor is asked only about a node that is a cluster member.
#include "core/group_report.hpp"
#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"

extern "C" {

int orvadm_get_pnc_adapter_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || state == nullptr) return 0;
        std::optional<orv::net::AdapterName> adapter = orv::net::split_adapter_name(name);
        if (!adapter) return 0;
        std::optional<orv::net::GroupReport> report = orv::net::group_report(adapter->node, adapter->group);
        if (!report) return 0;
        bool active = false;
        if (report->asked) {
            std::optional<std::string_view> line = report->line(3, orv::net::Exit::checked);
            if (!line) return 0;
            active = *line == adapter->adapter;
        }
        if (active) return orv::make_state(state, ORVADM_STATE_UP, "active");
        return orv::make_state(state, ORVADM_STATE_UNKNOWN, "Unknown");
    });
}

int orvadm_get_pnc_adapter_props(int, const char *, orvadm_prop_t ***props) { return orv::nothing(props); }
int orvadm_get_pnc_adapter_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {});
}
int orvadm_get_pnc_adapter_children(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_pnc_adapter_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_pnc_adapter_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_pnc_adapter_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_pnc_adapter_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_is_pnc_adapter_child(int, const char *, int, const char *, char **label) { return orv::not_a_child(label); }

}  // extern "C"
