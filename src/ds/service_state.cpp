// The C functions of a data service's state: its DS_STATE row, and the
// state texts.
#include "core/queries.hpp"
#include "core/states.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/ds.h"

extern "C" {

const char *get_i18n_state_str(int, int code) { return orv::ds::state_text(code); }

int glue_get_ds_state(const char *ds, orvadm_state_t **state) {
    if (state == nullptr) return 0;
    *state = nullptr;
    if (ds == nullptr) return 0;
    return orv::c_entry(0, [&] { return orv::ds::state_answer(state, orv::ds::service_state(ds)); });
}

}  // extern "C"
