// The generic resource handlers: for the data service (type 2) and its
// instances (type 3) they ask the data-service queries and convert the
// answer as the glue_* exports do; every other code that reaches them (9
// and 13, and the is-child slots of types without a test of their own)
// gets an empty answer.
#include <optional>

#include "core/queries.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/ds.h"
#include "orvadm/providers.h"
#include "util/answers.hpp"

namespace {

// A data service's or an instance's state, as glue_get_ds_state and
// glue_get_dsi_state answer it.
int service_state(const char *ds, orvadm_state_t **state) {
    if (state == nullptr) return 0;
    *state = nullptr;
    if (ds == nullptr) return 0;
    return orv::c_entry(0, [&] { return orv::ds::state_answer(state, orv::ds::service_state(ds)); });
}

int instance_state(const char *full, orvadm_state_t **state) {
    if (full == nullptr || state == nullptr) return 0;
    *state = nullptr;
    return orv::c_entry(0, [&] {
        return orv::ds::state_answer(state, orv::ds::instance_state(full), orv::ds::instance_out_of_memory(full));
    });
}

// An instance's properties, as glue_get_dsi_prop answers them.
int instance_properties(const char *full, orvadm_prop_t ***props) {
    if (props == nullptr) return 0;
    *props = nullptr;
    if (full == nullptr) return 0;
    return orv::c_entry(0, [&] { return orv::ds::hand_over(orv::ds::instance_properties(full), props); });
}

// A list query of a data service by its name (glue_get_ds_prop,
// glue_get_ds_children, glue_get_ds_lh).
template <typename T, typename Query>
int service_list(const char *ds, T ***out, Query &&query) {
    if (ds == nullptr || out == nullptr) return 0;
    return orv::c_entry(0, [&] { return orv::ds::hand_over(query(ds), out); });
}

}  // namespace

extern "C" {

int orvadm_get_state(int type, const char *name, orvadm_state_t **state) {
    if (type == ORVADM_TYPE_DS) return service_state(name, state);
    if (type == ORVADM_TYPE_DS_INSTANCE) return instance_state(name, state);
    // A fresh record on every call: the bridge releases it.
    return orv::make_state(state, ORVADM_STATE_UP, "Up");
}

int orvadm_get_props(int type, const char *name, orvadm_prop_t ***props) {
    if (type == ORVADM_TYPE_DS) return service_list(name, props, orv::ds::service_properties);
    if (type == ORVADM_TYPE_DS_INSTANCE) return instance_properties(name, props);
    return orv::nothing(props);
}

int orvadm_get_children(int type, const char *name, orvadm_rsrc_t ***list) {
    if (type == ORVADM_TYPE_DS)
        return service_list(name, list, [](const char *ds) { return orv::ds::instances(ds, std::nullopt); });
    return orv::nothing(list);
}

int orvadm_get_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

int orvadm_get_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }

int orvadm_get_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

int orvadm_get_affiliates(int type, const char *name, orvadm_rsrc_t ***list) {
    if (type == ORVADM_TYPE_DS) return service_list(name, list, orv::ds::service_hosts);
    return orv::nothing(list);
}

int orvadm_is_child(int parent_type, const char *parent_name, int child_type, const char *child_name, char **label) {
    if (parent_type != ORVADM_TYPE_DS) return 0;  // the label is not touched
    if (parent_name == nullptr || label == nullptr || child_name == nullptr) return 0;
    return orv::c_entry(
        0, [&] { return orv::ds::label_answer(label, orv::ds::child_label(parent_name, child_type, child_name)); });
}

}  // extern "C"
