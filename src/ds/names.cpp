// The C functions every module of the data-service layer shares: filling a
// property from its template, splitting an instance's full name, and
// turning name triples into resource lists.
#include "core/names.hpp"
#include "core/queries.hpp"
#include "core/rows.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/ds.h"

using orv::c_copy;

extern "C" {

void set_prop(const orvadm_prop_t *tmpl, const char *value, orvadm_prop_t *rec) {
    orv::ds::fill_prop(tmpl, orv::ds::part(value), rec);
}

int get_names(const char *full, char **first, char **second, char **third) {
    if (first == nullptr || second == nullptr || third == nullptr) return 0;
    *first = *second = *third = nullptr;
    if (full == nullptr) return 0;
    return orv::c_entry(0, [&] {
        std::optional<orv::ds::NameParts> parts = orv::ds::split_name(full);
        if (!parts) return 0;
        orv::CStr a(c_copy(parts->lh)), b(c_copy(parts->ds)), c(c_copy(parts->inst));
        if (!a || !b || !c) return 0;
        *first = a.release();
        *second = b.release();
        *third = c.release();
        return 1;
    });
}

int set_resources(full_name_t **names, int type, orvadm_rsrc_t ***list) {
    if (names == nullptr || list == nullptr) return 0;
    *list = nullptr;
    return orv::c_entry(0, [&] { return orv::ds::resources_of(names, type).hand_over(list, true); });
}

void free_full_names(full_name_t **names) { orv::ds::free_triples(names); }

}  // extern "C"
