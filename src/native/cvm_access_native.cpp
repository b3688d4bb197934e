// The volume manager's access on one node (type 10): always up, with no
// properties and no children.
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"

extern "C" {

// Each function ignores the type and name it is passed, so the reply is identical for every node
// and no lookup takes place. Only the output pointers are used: they go to shared helpers that
// build the fixed state or an empty answer.
int orvadm_get_cvm_access_state(int, const char *, orvadm_state_t **state) {
    return orv::c_entry(0, [&] { return orv::make_state(state, ORVADM_STATE_UP, "Up"); });
}

int orvadm_get_cvm_access_props(int, const char *, orvadm_prop_t ***props) { return orv::nothing(props); }
// The empty braces are the list of child types, which agrees with the empty child list below.
int orvadm_get_cvm_access_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {});
}
int orvadm_get_cvm_access_children(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_cvm_access_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_cvm_access_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_cvm_access_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_cvm_access_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
// The child's type and name are not looked at.
int orvadm_is_cvm_access_child(int, const char *, int, const char *, char **label) { return orv::not_a_child(label); }

}  // extern "C"
