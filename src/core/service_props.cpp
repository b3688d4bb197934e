// A data service (type 2): its registration properties from six rows of
// the configuration database, its children (its instances), and whether a
// resource is one of them.
#include <cstring>

#include "core/prop_tables.hpp"
#include "core/rows.hpp"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/dstype.hpp"

namespace {

struct RegistrationRow {
    const char *key;
    const ccdprop_t *table;
};

// In the order in which the properties are reported.
const RegistrationRow kRows[] = {
    {"DS_INFO", orv::ds::ds_info_prop},           {"DS_METHOD_PATH", orv::ds::ds_methods_prop},
    {"DS_NM_PATH", orv::ds::ds_net_methods_prop}, {"DS_FM_PATH", orv::ds::ds_fm_prop},
    {"DS_DEPSVC_LIST", orv::ds::ds_depend_prop},  {"DS_PKG_LIST", orv::ds::ds_pkginfo_prop},
};

}  // namespace

namespace orv::ds {

ListAnswer<orvadm_prop_t> service_properties(std::string_view ds) {
    std::optional<std::string_view> type = type_of(ds);
    if (!type) return std::nullopt;
    orv::Cdb db = orv::Cdb::ccd();
    if (!db) return std::nullopt;
    const std::string wanted(*type);
    Choices choices;
    for (const RegistrationRow &r : kRows) {
        // A data service lacking any of its rows reports nothing.
        if (!choices.choose(db.get(), r.table, r.key, wanted.c_str(), 0)) return std::nullopt;
    }
    return choices.list();
}

std::optional<std::string> child_label(std::string_view ds, int child_type, std::string_view child) {
    if (child_type != ORVADM_TYPE_DS_INSTANCE) return std::nullopt;
    std::optional<std::string_view> type = type_of(ds);
    if (!type) return std::nullopt;
    ListAnswer<orvadm_rsrc_t> children = instances(*type, std::nullopt);
    if (!children || !*children) return std::nullopt;
    for (orvadm_rsrc_t **p = children->get(); *p != nullptr; ++p) {
        if ((*p)->name == nullptr || (*p)->name != child) continue;
        if ((*p)->label == nullptr) return std::nullopt;
        return std::string((*p)->label);
    }
    return std::nullopt;
}

}  // namespace orv::ds
