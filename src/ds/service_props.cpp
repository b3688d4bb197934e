// The C functions of a data service (type 2): its registration
// properties, its children (its instances), and whether a resource is one
// of them.
#include "core/instances.hpp"
#include "core/queries.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/ds.h"

extern "C" {

int glue_get_ds_prop(const char *ds, orvadm_prop_t ***props) {
    if (ds == nullptr || props == nullptr) return 0;
    return orv::c_entry(0, [&] { return orv::ds::hand_over(orv::ds::service_properties(ds), props); });
}

int glue_get_ds_children(const char *ds, orvadm_rsrc_t ***list) {
    if (ds == nullptr || list == nullptr) return 0;
    return orv::c_entry(0, [&] { return orv::ds::hand_over(orv::ds::instances(ds, std::nullopt), list); });
}

int glue_is_ds_child(const char *ds, int child_type, const char *child_name, char **label) {
    if (ds == nullptr || label == nullptr || child_name == nullptr) return 0;
    return orv::c_entry(0,
                        [&] { return orv::ds::label_answer(label, orv::ds::child_label(ds, child_type, child_name)); });
}

}  // extern "C"
