// Resource records and their null-terminated lists, the bit test used on the
// configuration's bit masks, and the default child-type provider.
#include "util/native_util.hpp"

#include <algorithm>

#include "kit/bits.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/records.h"

namespace {

// The free functions of records.h release what the reference holds and null
// the reference.
template <typename T>
void free_through(T **ref) {
    if (ref == nullptr) return;
    orv::free_record(*ref);
    *ref = nullptr;
}

template <typename T>
void free_list_through(T ***ref) {
    if (ref == nullptr) return;
    orv::free_list(*ref);
    *ref = nullptr;
}

// The one child type of a data service.
constexpr int kDsChildTypes[] = {ORVADM_TYPE_DS_INSTANCE};

}  // namespace

namespace orv {

std::span<const int> default_child_types(int type) {
    if (type == ORVADM_TYPE_DS) return kDsChildTypes;
    return {};
}

}  // namespace orv

extern "C" {

void orvadm_free_prop_struct(orvadm_prop_t **rec) { free_through(rec); }
void orvadm_free_state_struct(orvadm_state_t **rec) { free_through(rec); }
void orvadm_free_rsrc_struct(orvadm_rsrc_t **rec) { free_through(rec); }

int orvadm_get_props_count(orvadm_prop_t **list) { return orv::list_count(list); }
int orvadm_alloc_props(orvadm_prop_t ***list, unsigned int n) { return orv::alloc_list(list, n); }
void orvadm_free_props(orvadm_prop_t ***list) { free_list_through(list); }

int orvadm_get_states_count(orvadm_state_t **list) { return orv::list_count(list); }
int orvadm_alloc_states(orvadm_state_t ***list, unsigned int n) { return orv::alloc_list(list, n); }
void orvadm_free_states(orvadm_state_t ***list) { free_list_through(list); }

int orvadm_get_rsrcs_count(orvadm_rsrc_t **list) { return orv::list_count(list); }
int orvadm_alloc_rsrcs(orvadm_rsrc_t ***list, unsigned int n) { return orv::alloc_list(list, n); }
void orvadm_free_rsrcs(orvadm_rsrc_t ***list) { free_list_through(list); }

int orvadm_is_bit_set(int value, int bit) { return orv::is_bit_set(value, bit) ? 1 : 0; }

int orvadm_get_child_types(int type, const char *name, int *count, int *types) {
    if (count == nullptr) return 1;
    // Without an array the answer is no types.
    std::span<const int> found;
    if (types != nullptr) {
        found = orv::default_child_types(type);
        std::copy(found.begin(), found.end(), types);
    }
    *count = static_cast<int>(found.size());
    return 1;
}

}  // extern "C"
