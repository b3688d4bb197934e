// Resource records and their null-terminated lists, the bit test used on the
// configuration's bit masks, and the default child-type provider.
#include <cstdlib>

#include "orvadm/records.h"

namespace {

// The list operations of the three record families differ only in the
// record they allocate and how a record is freed.
template <typename T>
int count_list(T **list) {
    int n = 0;
    if (list != nullptr)
        while (list[n] != nullptr) ++n;
    return n;
}

template <typename T>
int alloc_list(T ***ref, unsigned int n) {
    if (ref == nullptr) return 0;
    std::size_t m = static_cast<std::size_t>(count_list(*ref));
    std::size_t slots = m + static_cast<std::size_t>(n) + 1;
    // Grown to exactly the records it holds plus the terminator.
    T **grown = static_cast<T **>(std::realloc(*ref, slots * sizeof(T *)));
    if (grown == nullptr) {
        // The old array stays owned by the caller's reference, which still
        // points at a terminated list.
        return 0;
    }
    *ref = grown;
    for (std::size_t i = m; i < m + n; ++i) {
        grown[i] = static_cast<T *>(std::calloc(1, sizeof(T)));
        if (grown[i] == nullptr) return 0;  // still terminated at i
    }
    grown[m + n] = nullptr;
    return 1;
}

template <typename T, void (*FreeOne)(T **)>
void free_list(T ***ref) {
    if (ref == nullptr || *ref == nullptr) return;
    for (T **p = *ref; *p != nullptr; ++p) FreeOne(p);
    std::free(*ref);
    *ref = nullptr;
}

}  // namespace

extern "C" {

void orvadm_free_prop_struct(orvadm_prop_t **rec) {
    if (rec == nullptr || *rec == nullptr) return;
    std::free((*rec)->name);
    std::free((*rec)->description);
    std::free((*rec)->value);
    std::free(*rec);
    *rec = nullptr;
}

void orvadm_free_state_struct(orvadm_state_t **rec) {
    if (rec == nullptr || *rec == nullptr) return;
    std::free((*rec)->text);
    std::free(*rec);
    *rec = nullptr;
}

void orvadm_free_rsrc_struct(orvadm_rsrc_t **rec) {
    if (rec == nullptr || *rec == nullptr) return;
    std::free((*rec)->name);
    std::free((*rec)->label);
    std::free(*rec);
    *rec = nullptr;
}

int orvadm_get_props_count(orvadm_prop_t **list) { return count_list(list); }
int orvadm_alloc_props(orvadm_prop_t ***list, unsigned int n) { return alloc_list(list, n); }
void orvadm_free_props(orvadm_prop_t ***list) { free_list<orvadm_prop_t, orvadm_free_prop_struct>(list); }

int orvadm_get_states_count(orvadm_state_t **list) { return count_list(list); }
int orvadm_alloc_states(orvadm_state_t ***list, unsigned int n) { return alloc_list(list, n); }
void orvadm_free_states(orvadm_state_t ***list) { free_list<orvadm_state_t, orvadm_free_state_struct>(list); }

int orvadm_get_rsrcs_count(orvadm_rsrc_t **list) { return count_list(list); }
int orvadm_alloc_rsrcs(orvadm_rsrc_t ***list, unsigned int n) { return alloc_list(list, n); }
void orvadm_free_rsrcs(orvadm_rsrc_t ***list) { free_list<orvadm_rsrc_t, orvadm_free_rsrc_struct>(list); }

int orvadm_is_bit_set(int value, int bit) {
    unsigned int b = static_cast<unsigned int>(bit);
    if (b > 8) return 0;
    return (static_cast<unsigned int>(value) >> b) & 1u;
}

int orvadm_get_child_types(int type, const char *name, int *count, int *types) {
    if (count == nullptr) return 1;
    if (type == ORVADM_TYPE_DS && types != nullptr) {
        *count = 1;
        types[0] = ORVADM_TYPE_DS_INSTANCE;
    } else {
        *count = 0;
    }
    return 1;
}

}  // extern "C"
