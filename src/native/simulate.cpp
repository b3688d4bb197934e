// The generic resource handlers: for the data service (type 2) and its
// instances (type 3) they pass the query to the data-service layer; every
// other code that reaches them (9 and 13, and the is-child slots of types
// without a test of their own) gets an empty answer.
#include "core/glue.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/ds.h"
#include "orvadm/providers.h"
#include "util/answers.hpp"

extern "C" {

int orvadm_get_state(int type, const char *name, orvadm_state_t **state) {
    if (type == ORVADM_TYPE_DS) return orv::ds::glue::get_ds_state(name, state);
    if (type == ORVADM_TYPE_DS_INSTANCE) return orv::ds::glue::get_dsi_state(name, state);
    // A fresh record on every call: the bridge releases it.
    return orv::make_state(state, ORVADM_STATE_UP, "Up");
}

int orvadm_get_props(int type, const char *name, orvadm_prop_t ***props) {
    if (type == ORVADM_TYPE_DS) return orv::ds::glue::get_ds_prop(name, props);
    if (type == ORVADM_TYPE_DS_INSTANCE) return orv::ds::glue::get_dsi_prop(name, props);
    return orv::nothing(props);
}

int orvadm_get_children(int type, const char *name, orvadm_rsrc_t ***list) {
    if (type == ORVADM_TYPE_DS) return orv::ds::glue::get_ds_children(name, list);
    return orv::nothing(list);
}

int orvadm_get_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

int orvadm_get_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }

int orvadm_get_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

int orvadm_get_affiliates(int type, const char *name, orvadm_rsrc_t ***list) {
    if (type == ORVADM_TYPE_DS) return orv::ds::glue::get_ds_lh(name, list);
    return orv::nothing(list);
}

int orvadm_is_child(int parent_type, const char *parent_name, int child_type, const char *child_name,
                    char **label) {
    if (parent_type == ORVADM_TYPE_DS) return orv::ds::glue::is_ds_child(parent_name, child_type, child_name, label);
    return 0;  // the label is not touched
}

}  // extern "C"
