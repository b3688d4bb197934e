// A data service (type 2): its registration properties from six rows of
// the configuration database, its children (its instances), and whether a
// resource is one of them.
#include <cstring>

#include "ds/dsutil.hpp"
#include "orvadm/dstype.h"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"

namespace {

struct RegistrationRow {
    const char *key;
    const ccdprop_t *(*table)();
};

// In the order in which the properties are reported.
const RegistrationRow kRows[] = {
    {"DS_INFO", get_dsinfo_prop_arr},       {"DS_METHOD_PATH", get_dsmethods_prop_arr},
    {"DS_NM_PATH", get_net_dsmethods_prop_arr}, {"DS_FM_PATH", get_dsfm_prop_arr},
    {"DS_DEPSVC_LIST", get_dsdepend_prop_arr},  {"DS_PKG_LIST", get_dspkginfo_prop_arr},
};

}  // namespace

extern "C" {

int glue_get_ds_prop(const char *ds, orvadm_prop_t ***props) {
    return orv::ds::guard([&] {
        const char *type = get_ds_type(ds);
        if (type == nullptr || props == nullptr) return 0;
        orv::Cdb db = orv::Cdb::ccd();
        if (!db) return 0;
        orv::ds::Choices choices;
        for (const RegistrationRow &r : kRows) {
            // A data service lacking any of its rows reports nothing.
            if (!choices.choose(db.get(), r.table(), r.key, type, 0)) return 0;
        }
        return choices.build(props);
    });
}

int glue_get_ds_children(const char *ds, orvadm_rsrc_t ***list) { return glue_get_lh_dsi(ds, nullptr, list); }

int glue_is_ds_child(const char *ds, int child_type, const char *child_name, char **label) {
    if (child_type != ORVADM_TYPE_DS_INSTANCE || ds == nullptr || label == nullptr || child_name == nullptr) return 0;
    const char *type = get_ds_type(ds);
    if (type == nullptr) return 0;
    orvadm_rsrc_t **raw = nullptr;
    int found = glue_get_ds_children(type, &raw);
    orv::ds::OwnedRsrcs children(raw);
    if (!found || raw == nullptr) return 0;
    for (orvadm_rsrc_t **p = raw; *p != nullptr; ++p) {
        if ((*p)->name == nullptr || std::strcmp((*p)->name, child_name) != 0) continue;
        char *copy = orv::ds::dup_or_null((*p)->label);
        if (copy == nullptr) return 0;
        *label = copy;
        return 1;
    }
    return 0;
}

}  // extern "C"
