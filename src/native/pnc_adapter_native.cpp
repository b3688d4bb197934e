// The exports of the public network adapter provider (type 16): the state
// asks the public network's core (core/public_nc.hpp) and turns its value
// into the C answer; an adapter has nothing else to report.
#include <optional>

#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "core/public_nc.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"

extern "C" {

int orvadm_get_pnc_adapter_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || state == nullptr) return 0;
        std::optional<orv::net::StateAnswer> answer = orv::public_nc::adapter_state(name);
        if (!answer) return 0;
        return orv::make_state(state, answer->code, answer->text);
    });
}

int orvadm_get_pnc_adapter_props(int, const char *, orvadm_prop_t ***props) { return orv::nothing(props); }
// Adapters are leaves of the resource tree, so the list of child types is empty.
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
