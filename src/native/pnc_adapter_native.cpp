// A public network adapter (type 16), named node.group.adapter: active when
// the adapter monitor's report on its group names it as the group's active
// adapter. The monitor is asked only about a node that is a cluster member.
#include "kit/provider.hpp"
#include "native/cnode.hpp"
#include "native/net_common.hpp"
#include "native/net_parse.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"
#include "util/command_lines.hpp"

extern "C" {

int orvadm_get_pnc_adapter_state(int, const char *name, orvadm_state_t **state) {
    return orv::net::guard([&] {
        if (name == nullptr || state == nullptr) return 0;
        std::optional<orv::net::AdapterName> adapter = orv::net::split_adapter_name(name);
        if (!adapter) return 0;
        std::optional<int> node = orv::cnode::state_code(adapter->node);
        if (!node) return 0;
        bool active = false;
        if (*node == ORVADM_STATE_UP) {
            orv::provider::FirstLines report =
                orv::provider::run_first_lines(orv::cmdline::group_report_line(adapter->node, adapter->group), 3);
            if (!report.result.started || report.lines.size() < 3 || !report.result.succeeded()) return 0;
            active = orv::net::cut_line_end(report.lines[2]) == adapter->adapter;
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
