// The C functions over the configuration database rows of the data
// services: the field splitter, the property descriptor tables, the row
// keys, the row choices and their properties, and the instance and logical
// host lists.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/instances.hpp"
#include "core/prop_tables.hpp"
#include "core/queries.hpp"
#include "core/rows.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/ds.h"

using orv::ds::hand_over;
using orv::ds::part;
using orv::ds::row_field;
using orv::ds::RowField;

namespace {

// A copy of a row key, or 0.
int key_answer(const char *type, char **key, std::optional<std::string_view> (*find)(std::string_view)) {
    if (type == nullptr || key == nullptr) return 0;
    std::optional<std::string_view> found = find(type);
    // An unknown type leaves *key as it was; only a found key, or a failed copy of one, changes
    // it.
    if (!found) return 0;
    *key = orv::c_copy(*found);
    return *key != nullptr ? 1 : 0;
}

}  // namespace

extern "C" {

// Returns 1 with a copy that the caller must free for a text field, and 1 with a null *field for a
// null one. A missing field returns 0 and leaves *field alone, whereas a null row, null separator
// or negative index returns 0 and clears it.
int get_row_field(const char *row, int index, const char *separator, char **field) {
    if (field == nullptr) return 0;
    if (row == nullptr || separator == nullptr || index < 0) {
        *field = nullptr;
        return 0;
    }
    // Only the first character of separator counts, so ", " splits at the comma alone.
    RowField f = row_field(row, index, separator[0]);
    switch (f.kind) {
    case RowField::kMissing:
        return 0;
    case RowField::kNull:
        *field = nullptr;
        return 1;
    case RowField::kText:
        break;
    }
    // The text is a view into the caller's row, so it is copied before it is handed out. When the
    // copy fails, *field keeps its old value.
    char *copy = orv::c_copy(f.text);
    if (copy == nullptr) return 0;
    *field = copy;
    return 1;
}

int get_ccdprop_arr_size(const ccdprop_t *table) { return orv::ds::table_size(table); }

// These accessors hand out the shared constant tables themselves, not copies, so a caller must
// neither free nor change them.
const ccdprop_t *get_dsinfo_prop_arr(void) { return orv::ds::ds_info_prop; }
const ccdprop_t *get_dsmethods_prop_arr(void) { return orv::ds::ds_methods_prop; }
const ccdprop_t *get_net_dsmethods_prop_arr(void) { return orv::ds::ds_net_methods_prop; }
const ccdprop_t *get_dsfm_prop_arr(void) { return orv::ds::ds_fm_prop; }
const ccdprop_t *get_dsdepend_prop_arr(void) { return orv::ds::ds_depend_prop; }
const ccdprop_t *get_dspkginfo_prop_arr(void) { return orv::ds::ds_pkginfo_prop; }
const ccdprop_t *get_ora_prop_arr(void) { return orv::ds::ora_prop; }
const ccdprop_t *get_syb_prop_arr(void) { return orv::ds::syb_prop; }
const ccdprop_t *get_infx_prop_arr(void) { return orv::ds::infx_prop; }
const ccdprop_t *get_news_prop_arr(void) { return orv::ds::news_prop; }
const ccdprop_t *get_mail_prop_arr(void) { return orv::ds::mail_prop; }
const ccdprop_t *get_http_prop_arr(void) { return orv::ds::http_prop; }
const ccdprop_t *get_dns_prop_arr(void) { return orv::ds::dns_prop; }
const ccdprop_t *get_probe_prop_arr(void) { return orv::ds::probe_prop; }
const ccdprop_t *get_mailconf_prop_arr(void) { return orv::ds::mail_conf_prop; }

int get_dbms_key(const char *type, char **key) { return key_answer(type, key, orv::ds::dbms_key); }
int get_ipro_key(const char *type, char **key) { return key_answer(type, key, orv::ds::ipro_key); }

int set_prop_val(cdb_handle_t *db, const ccdprop_t *table, const char *key, const char *wanted, int index,
                 prop_val_t *choice) {
    if (key == nullptr || choice == nullptr) return 0;
    // Cleared before the search, so that every later return of 0 leaves a null row, which
    // free_prop_val accepts and init_ccd_props passes on as no row.
    choice->row = nullptr;
    if (wanted == nullptr) return 0;
    return orv::c_entry(0, [&] {
        std::optional<std::string> row = orv::ds::find_row(db, key, wanted, index);
        if (!row) return 0;
        // The choice owns this copy until free_prop_val releases it. The table is set only once
        // the copy has succeeded.
        choice->row = orv::c_copy(*row);
        if (choice->row == nullptr) return 0;
        choice->table = table;
        return 1;
    });
}

void free_prop_val(prop_val_t *choices, int count) {
    if (choices == nullptr) return;
    for (int i = 0; i < count; ++i) {
        std::free(choices[i].row);
        // A null row makes a second call on the same array do nothing, since free ignores null.
        // The array itself stays with the caller.
        choices[i].row = nullptr;
    }
}

int init_ccd_props(prop_val_t *choices, int count, orvadm_prop_t ***props) {
    if (choices == nullptr || props == nullptr) return 0;
    return orv::c_entry(
        0,
        [&] {
            std::vector<orv::ds::ChosenRow> rows;
            // A negative count must not reach the cast: -1 would become the largest size_t and the
            // reservation would fail. The loop below simply does not run for it.
            if (count > 0) rows.reserve(static_cast<std::size_t>(count));
            // The rows are only borrowed here; choices keeps owning them and must outlive the call
            // to props_of.
            for (int i = 0; i < count; ++i) rows.push_back({choices[i].table, choices[i].row});
            return hand_over(orv::ds::props_of(rows), props);
        },
        [&] { *props = nullptr; });
}

int ccd_get_dbms_inst(const char *type, const char *lh, orvadm_rsrc_t ***list) {
    if (type == nullptr || list == nullptr) return 0;
    // part turns a null lh into an absent value; building a string_view straight from a null
    // pointer would be undefined. When the query fails, hand_over returns 0 without writing *list.
    return orv::c_entry(0, [&] { return hand_over(orv::ds::db_instances(type, part(lh)), list); });
}

int ccd_get_ipro_inst(const char *type, const char *lh, orvadm_rsrc_t ***list) {
    if (type == nullptr || list == nullptr) return 0;
    return orv::c_entry(0, [&] { return hand_over(orv::ds::server_instances(type, part(lh)), list); });
}

int ccd_get_ds_lh(const char *type, orvadm_rsrc_t ***list) {
    if (type == nullptr || list == nullptr) return 0;
    return orv::c_entry(0, [&] { return hand_over(orv::ds::type_hosts(type), list); });
}

int glue_get_ds_lh(const char *ds, orvadm_rsrc_t ***list) {
    if (ds == nullptr || list == nullptr) return 0;
    return orv::c_entry(0, [&] { return hand_over(orv::ds::service_hosts(ds), list); });
}

// Unlike the other list functions here, this one clears *list before the query, so a failed query
// leaves null there and not the caller's old pointer.
int get_nfs_inst(const char *lh, orvadm_rsrc_t ***list) {
    if (list == nullptr) return 0;
    *list = nullptr;
    return orv::c_entry(0, [&] { return hand_over(orv::ds::nfs_instances(part(lh)), list); });
}

int glue_get_lh_dsi(const char *ds, const char *lh, orvadm_rsrc_t ***list) {
    if (ds == nullptr || list == nullptr) return 0;
    return orv::c_entry(0, [&] { return hand_over(orv::ds::instances(ds, part(lh)), list); });
}

}  // extern "C"
