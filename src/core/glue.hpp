// The data-service layer's answers to the generic resource handlers, as
// C++ functions: the glue_* functions of orvadm/ds.h wrap them, and the
// handlers for the data service and its instances (native/simulate.cpp)
// call them. Each fills its out-parameter as the C function documents.
#pragma once

#include "orvadm/records.h"

namespace orv::ds::glue {

int get_ds_state(const char *ds, orvadm_state_t **state);
int get_dsi_state(const char *full, orvadm_state_t **state);
int get_ds_prop(const char *ds, orvadm_prop_t ***props);
int get_dsi_prop(const char *full, orvadm_prop_t ***props);
int get_ds_children(const char *ds, orvadm_rsrc_t ***list);
int get_ds_lh(const char *ds, orvadm_rsrc_t ***list);
int is_ds_child(const char *ds, int child_type, const char *child_name, char **label);

}  // namespace orv::ds::glue
