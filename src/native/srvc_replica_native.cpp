// A replica of the parallel database on one node (type 15), named
// host.kind. Its state is what the kind's check command says when run on
// the node through the remote shell; a node that is not a cluster member is
// not asked.
#include "core/cnode.hpp"
#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"
#include "util/command_lines.hpp"

extern "C" {

int orvadm_get_srvc_replica_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || state == nullptr) return 0;
        std::optional<orv::net::NodePart> parts = orv::net::split_node_name(name);
        if (!parts) return 0;
        int code = ORVADM_STATE_UNKNOWN;
        std::optional<int> node = orv::cnode::state_code(parts->node);
        if (node && *node == ORVADM_STATE_UP) {
            // The first line that decides sets the state; the rest of the
            // output is read but not tested.
            std::optional<int> verdict;
            orv::run_lines(orv::cmdline::pdb_check_line(parts->node, orv::net::pdb_check_command(parts->rest)),
                           orv::kDefaultLineMax, [&](std::string_view line) {
                               if (!verdict) verdict = orv::net::pdb_verdict(line);
                           }, orv::Remote{parts->node});
            if (verdict) code = *verdict;
        }
        if (code == ORVADM_STATE_UP) return orv::make_state(state, code, "Up");
        if (code == ORVADM_STATE_DOWN) return orv::make_state(state, code, "Down");
        return orv::make_state(state, code);
    });
}

int orvadm_get_srvc_replica_props(int, const char *, orvadm_prop_t ***props) { return orv::nothing(props); }
int orvadm_get_srvc_replica_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {});
}
int orvadm_get_srvc_replica_children(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_srvc_replica_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_srvc_replica_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_srvc_replica_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_srvc_replica_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_is_srvc_replica_child(int, const char *, int, const char *, char **label) { return orv::not_a_child(label); }

}  // extern "C"
