// The configuration database rows of the data services: the field
// splitter, the property descriptor tables and their accessors, the row
// finder and the property builder, the row keys of the instance kinds, and
// the enumeration of instances and of the logical hosts that carry a data
// service.
#include <cstring>

#include "ds/confparse.hpp"
#include "ds/dsutil.hpp"
#include "orvadm/dstype.h"
#include "platform/message.hpp"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"

namespace {

using orv::ds::NameTriples;
using orv::ds::RowField;
using orv::ds::row_field;

// ---- Descriptor tables --------------------------------------------------

// An identified property taken from a field.
constexpr ccdprop_t ident(int field, int id) { return {field, {id, nullptr, nullptr, const_cast<char *>("")}}; }

// A named property taken from a field: the text is its name and its
// description.
constexpr ccdprop_t named(int field, const char *text) {
    // The casts are needed because the record's fields are plain char pointers, but they point at
    // string literals: nobody may write to or free them. Name and description share one pointer.
    return {field, {ORVADM_PROP_NAMED, const_cast<char *>(text), const_cast<char *>(text), const_cast<char *>("")}};
}

// A negative field number ends a table. The loops over a table stop only there, or at the size
// limit while counting, so every table must finish with this entry.
constexpr ccdprop_t kEnd = {-1, {ORVADM_PROP_NAMED, nullptr, nullptr, nullptr}};

// Field numbers count from 0 and properties are reported in table order. Field 2 of the row is not
// reported.
const ccdprop_t ds_info_prop[] = {
    ident(0, ORVADM_PROP_DS_NAME),
    named(1, "Has monitor"),
    ident(3, ORVADM_PROP_DS_VERSION),
    named(4, "Base directory path"),
    kEnd,
};

// Each method is followed by its timeout, in fields 1 to 6. Field 0 is not reported by this table
// or by the network and fault monitor tables below.
const ccdprop_t ds_methods_prop[] = {
    ident(1, ORVADM_PROP_START_METHOD), ident(2, ORVADM_PROP_START_TIMEOUT),
    ident(3, ORVADM_PROP_STOP_METHOD),  ident(4, ORVADM_PROP_STOP_TIMEOUT),
    ident(5, ORVADM_PROP_ABORT_METHOD), ident(6, ORVADM_PROP_ABORT_TIMEOUT),
    kEnd,
};

const ccdprop_t ds_net_methods_prop[] = {
    ident(1, ORVADM_PROP_NET_START_METHOD), ident(2, ORVADM_PROP_NET_START_TIMEOUT),
    ident(3, ORVADM_PROP_NET_STOP_METHOD),  ident(4, ORVADM_PROP_NET_STOP_TIMEOUT),
    ident(5, ORVADM_PROP_NET_ABORT_METHOD), ident(6, ORVADM_PROP_NET_ABORT_TIMEOUT),
    kEnd,
};

const ccdprop_t ds_fm_prop[] = {
    ident(1, ORVADM_PROP_FM_INIT_METHOD),  ident(2, ORVADM_PROP_FM_INIT_TIMEOUT),
    ident(3, ORVADM_PROP_FM_START_METHOD), ident(4, ORVADM_PROP_FM_START_TIMEOUT),
    ident(5, ORVADM_PROP_FM_STOP_METHOD),  ident(6, ORVADM_PROP_FM_STOP_TIMEOUT),
    named(7, "Fault monitor check path"),  named(8, "Fault monitor check timeout"),
    kEnd,
};

// The spelling is the one the console has always shown.
const ccdprop_t ds_depend_prop[] = {named(1, "Dependeny list"), kEnd};

const ccdprop_t ds_pkginfo_prop[] = {ident(1, ORVADM_PROP_DS_PACKAGES), kEnd};

// Fields 1 and 2, the name and the logical host, must stay in step with the field numbers that
// ccd_get_dbms_inst passes to rows_inst. The same holds for the next two tables.
const ccdprop_t ora_prop[] = {
    named(1, "Name"),
    ident(2, ORVADM_PROP_DSI_LHOST),
    named(3, "Probe cycle"),
    named(4, "Fault probe timeout"),
    named(5, "Connectivity probe cycle"),
    named(6, "Restart delay"),
    named(7, "User name/password"),
    named(8, "Parameter file name"),
    named(9, "Listener name"),
    kEnd,
};

const ccdprop_t syb_prop[] = {
    named(1, "Name"),
    ident(2, ORVADM_PROP_DSI_LHOST),
    named(3, "Probe cycle"),
    named(4, "Fault probe timeout"),
    named(5, "Connectivity probe cycle"),
    named(6, "Restart delay"),
    named(7, "User name/password"),
    named(8, "Run file name"),
    named(9, "Backup server name"),
    named(10, "Run file for backup server"),
    kEnd,
};

// Same layout as the two tables above up to field 6; from field 7 on the meaning differs, so the
// tables cannot be shared.
const ccdprop_t infx_prop[] = {
    named(1, "Name"),
    ident(2, ORVADM_PROP_DSI_LHOST),
    named(3, "Probe cycle"),
    named(4, "Fault probe timeout"),
    named(5, "Connectivity probe cycle"),
    named(6, "Restart delay"),
    named(7, "Monitored data base"),
    named(8, "Server name"),
    kEnd,
};

// The news and web server rows have the same layout.
const ccdprop_t ccd_news_prop[] = {
    named(0, "Name"),
    ident(1, ORVADM_PROP_DSI_LHOST),
    named(2, "Base directory of product installation"),
    named(3, "Retry times"),
    named(4, "Port number"),
    kEnd,
};
// An alias, not a copy: a change to the news table changes the web server's properties too, and
// both accessors return the same address.
const ccdprop_t *const ccd_http_prop = ccd_news_prop;

// Here the name is field 0 and the logical host field 1, one lower than in the database tables.
// ccd_get_ipro_inst relies on that order.
const ccdprop_t ccd_mail_prop[] = {
    named(0, "Name"),
    ident(1, ORVADM_PROP_DSI_LHOST),
    named(2, "Retry times"),
    named(3, "Retry interval"),
    named(4, "Configuration file"),
    kEnd,
};

const ccdprop_t ccd_dns_prop[] = {
    named(0, "Name"),
    ident(1, ORVADM_PROP_DSI_LHOST),
    named(2, "Start program path"),
    named(3, "Retry times"),
    named(4, "Configuration directory"),
    kEnd,
};

const ccdprop_t ccd_probe_prop[] = {
    named(1, "Fault probe program"),
    named(2, "Probe cycle"),
    named(3, "Fault probe timeout"),
    named(4, "Takeover flag"),
    kEnd,
};

// The last two fields have never had a description of their own.
const ccdprop_t ccd_mail_conf_prop[] = {
    named(1, "Domain name"),
    named(2, "Post Office"),
    named(3, "Mail program directory"),
    named(4, "Mailbox directory"),
    named(5, "User name"),
    named(6, "MTA universal id"),
    named(7, "MTA global id"),
    named(8, "New user forms"),
    named(9, "???"),
    named(10, "???"),
    kEnd,
};

// ---- Row keys -------------------------------------------------------------

struct KeyOf {
    const char *type;
    const char *key;
};

// Types are compared exactly, including case, so "oracle" finds no key here while "ORACLE" gives
// "HAORACLE".
const KeyOf kDbmsKeys[] = {{"ORACLE", "HAORACLE"}, {"SYBASE", "HASYBASE"}, {"INFORMIX", "HAINFORMIX"}};
const KeyOf kIproKeys[] = {{"HTTP", "NSHTTP"}, {"NEWS", "NSNEWS"}, {"MAIL", "NSMAIL"}, {"DNS", "DNS"}};

// The array is taken by reference so that its length N is known to the loop. Returns 1 with a copy
// of the key that the caller must free; an unknown type returns 0 and leaves *key alone, while a
// failed copy returns 0 with *key null.
template <std::size_t N>
int key_of(const KeyOf (&keys)[N], const char *type, char **key) {
    if (type == nullptr || key == nullptr) return 0;
    for (const KeyOf &k : keys) {
        if (std::strcmp(type, k.type) != 0) continue;
        *key = orv::c_copy(k.key);
        return *key != nullptr;
    }
    return 0;
}

// The rows of these keys belong to a data service, and are matched by
// data-service type; the rows of every other key belong to an instance.
const char *const kDsKeys[] = {"DS_INFO", "DS_METHOD_PATH", "DS_NM_PATH", "DS_FM_PATH", "DS_DEPSVC_LIST",
                               "DS_PKG_LIST"};

// Decides how set_prop_val compares names. A new key whose rows are to be matched by data-service
// type must be added to kDsKeys, or its rows are compared by upper-case name instead.
bool is_ds_key(const char *key) {
    for (const char *k : kDsKeys)
        if (std::strcmp(key, k) == 0) return true;
    return false;
}

// The form in which a name is compared: its data-service type for the data
// service keys, its upper-case copy otherwise. Nothing when the name has no
// such form (no data-service type, or no name).
std::optional<std::string> comparison_form(std::string_view name, bool ds_key) {
    // The C helpers below need a terminated string, which a view into the middle of a row is not.
    std::string text(name);
    if (ds_key) {
        const char *type = get_ds_type(text.c_str());
        if (type == nullptr) return std::nullopt;
        return std::string(type);
    }
    char *upper = nullptr;
    if (!str_toupper(text.c_str(), &upper)) return std::nullopt;
    // Takes ownership before the string is built, so the helper's buffer is freed even if that
    // construction throws.
    orv::ds::CStr owned(upper);
    return std::string(upper);
}

// In a row of this key, field 0 is the logical host and field 1 the data service, as ccd_get_ds_lh
// reads them.
constexpr const char *kLoghostDs = "LOGHOST_DS";
constexpr const char *kNfs = "NFS";

// The database-row enumerators: the rows of the kind's key, each giving an
// instance on the logical host in field lh_field named by field inst_field.
int rows_inst(const char *type, const char *lh, orvadm_rsrc_t ***list, int (*key_fn)(const char *, char **),
              int lh_field, int inst_field) {
    if (type == nullptr || list == nullptr) return 0;
    orv::Cdb db = orv::Cdb::ccd();
    if (!db) return 0;
    char *raw_key = nullptr;
    if (!key_fn(type, &raw_key)) return 0;
    // Owned at once, so each return below frees the key.
    orv::ds::CStr key(raw_key);
    NameTriples names(ORVADM_DB_INSTANCES_MAX);
    bool out_of_memory = false;
    db.each(key.get(), [&](std::string_view row) {
        RowField host = row_field(row, lh_field);
        // Returning true from the callback moves on to the next row; returning false ends the
        // reading.
        if (!host.exists()) return true;
        // With lh given, a null host field never equals it and the row is passed over. With a null
        // lh, rows of every host are taken, those with a null host field included.
        if (lh != nullptr && host.value() != std::string_view(lh)) return true;
        RowField inst = row_field(row, inst_field);
        if (!inst.exists()) return true;
        // Only lack of memory is treated as an error; other outcomes of add let the reading go on.
        if (names.add(host.value(), orv::ds::part(type), inst.value()) == NameTriples::Added::kNoMemory) {
            out_of_memory = true;
            return false;
        }
        return !names.full();  // the rows after the limit are not read
    });
    // The callback returns false both at the limit and when memory runs out. This flag separates
    // the two: a full list is still reported, an incomplete one is dropped.
    if (out_of_memory) return 0;
    return names.to_resources(ORVADM_TYPE_DS_INSTANCE, list);
}

}  // namespace

namespace orv::ds {

bool Choices::choose(cdb_handle_t *db, const ccdprop_t *table, const char *key, const char *wanted, int index) {
    // The item is added with a null row before the search and stays even when nothing is found;
    // chosen and build both pass over it. The pointer to the last item is used up within the next
    // call, before another push_back could move the items.
    items_.push_back({nullptr, table});
    return set_prop_val(db, table, key, wanted, index, &items_.back()) == 1;
}

int Choices::chosen() const {
    int n = 0;
    // The comparison adds 1 for an item with a row and 0 for one without.
    for (const prop_val_t &c : items_) n += c.row != nullptr;
    return n;
}

int Choices::build(orvadm_prop_t ***props) {
    return init_ccd_props(items_.data(), static_cast<int>(items_.size()), props);
}

}  // namespace orv::ds

extern "C" {

// The caller frees the copy of a text field. Null and missing fields differ in the result, 1 with
// a null *field against 0 with *field untouched; unusable arguments give 0 and a null *field.
int get_row_field(const char *row, int index, const char *separator, char **field) {
    if (field == nullptr) return 0;
    if (row == nullptr || separator == nullptr || index < 0) {
        *field = nullptr;
        return 0;
    }
    // Only the first character of separator is used.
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
    char *copy = orv::c_copy(f.text);
    if (copy == nullptr) return 0;
    *field = copy;
    return 1;
}

// Counts the entries before the end mark. For ds_depend_prop, entry 0 has field 1, so n becomes 1;
// entry 1 has field -1, so the answer is 1.
int get_ccdprop_arr_size(const ccdprop_t *table) {
    if (table == nullptr) return -1;
    int n = 0;
    while (table[n].field >= 0) {
        // The limit keeps the count from running on through a table that lacks its end mark.
        // Exactly ORVADM_CCDPROP_MAX entries are still accepted; one more gives -1.
        if (++n > ORVADM_CCDPROP_MAX) return -1;
    }
    return n;
}

// The accessors return the static tables themselves; callers must not free them.
const ccdprop_t *get_dsinfo_prop_arr(void) { return ds_info_prop; }
const ccdprop_t *get_dsmethods_prop_arr(void) { return ds_methods_prop; }
const ccdprop_t *get_net_dsmethods_prop_arr(void) { return ds_net_methods_prop; }
const ccdprop_t *get_dsfm_prop_arr(void) { return ds_fm_prop; }
const ccdprop_t *get_dsdepend_prop_arr(void) { return ds_depend_prop; }
const ccdprop_t *get_dspkginfo_prop_arr(void) { return ds_pkginfo_prop; }
const ccdprop_t *get_ora_prop_arr(void) { return ora_prop; }
const ccdprop_t *get_syb_prop_arr(void) { return syb_prop; }
const ccdprop_t *get_infx_prop_arr(void) { return infx_prop; }
const ccdprop_t *get_news_prop_arr(void) { return ccd_news_prop; }
const ccdprop_t *get_mail_prop_arr(void) { return ccd_mail_prop; }
const ccdprop_t *get_http_prop_arr(void) { return ccd_http_prop; }
const ccdprop_t *get_dns_prop_arr(void) { return ccd_dns_prop; }
const ccdprop_t *get_probe_prop_arr(void) { return ccd_probe_prop; }
const ccdprop_t *get_mailconf_prop_arr(void) { return ccd_mail_conf_prop; }

int get_dbms_key(const char *type, char **key) { return key_of(kDbmsKeys, type, key); }
int get_ipro_key(const char *type, char **key) { return key_of(kIproKeys, type, key); }

int set_prop_val(cdb_handle_t *db, const ccdprop_t *table, const char *key, const char *wanted, int index,
                 prop_val_t *choice) {
    return orv::ds::guard([&] {
        if (key == nullptr || choice == nullptr) return 0;
        // Cleared first, so that a search without a match leaves a choice that init_ccd_props
        // skips.
        choice->row = nullptr;
        if (wanted == nullptr) return 0;
        const bool ds_key = is_ds_key(key);
        // The wanted name is converted once, and each row's field is then converted by the same
        // rule, so both sides are always in the same form.
        std::optional<std::string> want = comparison_form(wanted, ds_key);
        if (!want) return 0;
        char *row = nullptr;
        // cdbmatch gives the first row of the key and cdbnmatch the following ones. Any result
        // other than CDB_OK ends the loop, so a read error looks the same to the caller as no
        // matching row.
        for (int rc = cdbmatch(db, key, &row); rc == CDB_OK; rc = cdbnmatch(db, key, &row)) {
            // Frees the row on every continue and return, unless it is released to the choice
            // below. f is a view into this row and must not outlive it.
            orv::ds::CStr owned(row);
            RowField f = row_field(row, index);
            // A missing field, or a null one, names nothing: the next row.
            if (f.kind != RowField::kText) continue;
            std::optional<std::string> form = comparison_form(f.text, ds_key);
            if (!form) {
                if (ds_key) continue;  // names no data-service type
                return 0;              // no memory for the copy
            }
            // For key "HAORACLE", which is no data-service key, a wanted "ora1" and a field "Ora1"
            // both become "ORA1" and match. The first matching row wins.
            if (*form != *want) continue;
            // Ownership passes to the choice; without the release the row would be freed on
            // return. free_prop_val frees it later.
            choice->row = owned.release();
            choice->table = table;
            return 1;
        }
        return 0;
    });
}

void free_prop_val(prop_val_t *choices, int count) {
    if (choices == nullptr) return;
    for (int i = 0; i < count; ++i) {
        std::free(choices[i].row);
        choices[i].row = nullptr;
    }
}

// Works in two passes: the first adds up the entries of the tables that have a row, the second
// fills one record for each. A null argument or a table without a valid size returns 0 before
// *props is touched; a failed allocation returns 0 with *props null.
int init_ccd_props(prop_val_t *choices, int count, orvadm_prop_t ***props) {
    if (choices == nullptr || props == nullptr) return 0;
    unsigned int total = 0;
    for (int i = 0; i < count; ++i) {
        if (choices[i].row == nullptr) continue;
        int n = get_ccdprop_arr_size(choices[i].table);
        if (n < 0) return 0;
        total += static_cast<unsigned int>(n);
    }
    *props = nullptr;
    orvadm_prop_t **list = nullptr;
    if (!orvadm_alloc_props(&list, total)) {
        // Gives back whatever the failed allocation had already put in the list.
        orvadm_free_props(&list);
        return 0;
    }
    // k runs on across all tables. Both passes skip the same choices, so it ends at total: a row
    // for ds_depend_prop and one for ds_pkginfo_prop give total 2 and fill records 0 and 1.
    int k = 0;
    for (int i = 0; i < count; ++i) {
        if (choices[i].row == nullptr) continue;
        for (const ccdprop_t *e = choices[i].table; e->field >= 0; ++e) {
            // A missing field gives the empty string, a null one no value.
            RowField f = row_field(choices[i].row, e->field);
            orv::ds::fill_prop(&e->prop, f.exists() ? f.value() : orv::ds::Part(""), list[k++]);
        }
    }
    *props = list;
    return 1;
}

int ccd_get_dbms_inst(const char *type, const char *lh, orvadm_rsrc_t ***list) {
    // Host in field 2, instance in field 1: with lh null, a row "x:ora1:hostA" gives instance ora1
    // on hostA.
    return orv::ds::guard([&] { return rows_inst(type, lh, list, get_dbms_key, 2, 1); });
}

int ccd_get_ipro_inst(const char *type, const char *lh, orvadm_rsrc_t ***list) {
    // Host in field 1, instance in field 0, so the row "web1:hostA" gives instance web1 on hostA.
    return orv::ds::guard([&] { return rows_inst(type, lh, list, get_ipro_key, 1, 0); });
}

int ccd_get_ds_lh(const char *type, orvadm_rsrc_t ***list) {
    return orv::ds::guard([&] {
        if (type == nullptr || list == nullptr) return 0;
        orv::Cdb db = orv::Cdb::ccd();
        if (!db) return 0;
        NameTriples names(ORVADM_LOGICAL_HOSTS_MAX);
        bool out_of_memory = false;
        db.each(kLoghostDs, [&](std::string_view row) {
            RowField ds = row_field(row, 1);
            if (ds.kind != RowField::kText) return true;
            const char *ds_type = get_ds_type(std::string(ds.text).c_str());
            // The row's service name is reduced to its type first, but the type argument is
            // compared as it stands. A caller with any other form of name must go through
            // glue_get_ds_lh, which converts it.
            if (ds_type == nullptr || std::strcmp(ds_type, type) != 0) return true;
            RowField host = row_field(row, 0);
            if (!host.exists()) return true;
            // Only the third part is given, since a logical host belongs to neither a host nor a
            // service.
            if (names.add(std::nullopt, std::nullopt, host.value()) == NameTriples::Added::kNoMemory) {
                out_of_memory = true;
                return false;
            }
            return !names.full();
        });
        if (out_of_memory) return 0;
        return names.to_resources(ORVADM_TYPE_LHOST, list);
    });
}

int glue_get_ds_lh(const char *ds, orvadm_rsrc_t ***list) {
    return orv::ds::guard([&] {
        const char *type = get_ds_type(ds);
        if (type == nullptr) return 0;
        // The type is passed as a copy because ccd_get_ds_lh calls get_ds_type again for its rows;
        // the argument then does not depend on what those calls do to the earlier result.
        return ccd_get_ds_lh(std::string(type).c_str(), list);
    });
}

int get_nfs_inst(const char *lh, orvadm_rsrc_t ***list) {
    return orv::ds::guard([&] {
        if (list == nullptr) return 0;
        *list = nullptr;
        orvadm_rsrc_t **raw = nullptr;
        int found = glue_get_ds_lh(kNfs, &raw);
        // Owns the host list from here on, so every return below frees it; raw is only borrowed
        // for the loop.
        orv::ds::OwnedRsrcs hosts(raw);
        if (!found || orvadm_get_rsrcs_count(raw) == 0) return 0;  // no logical host carries NFS
        orv::RsrcList out;
        int result = 1;
        for (orvadm_rsrc_t **p = raw; *p != nullptr; ++p) {
            const orvadm_rsrc_t *host = *p;
            // The requested host is compared with the label of the resource, not with its name,
            // and a host without a label never matches.
            if (lh != nullptr && (host->label == nullptr || std::strcmp(host->label, lh) != 0)) continue;
            // An NFS instance is named by its logical host; one whose name would
            // be too long cannot be reported.
            std::optional<std::string> name =
                orv::ds::full_name(orv::ds::part(host->name), kNfs, lh != nullptr ? lh : host->name);
            if (!name) {
                // When all instances are listed, a name that is too long drops just that host.
                // When one host was asked for, there is nothing else to report, so the query
                // fails.
                if (lh == nullptr) continue;
                result = 0;
                break;
            }
            if (!out.add(ORVADM_TYPE_DS_INSTANCE, name->c_str(), host->label)) {
                orv::message("get_nfs_inst: out of memory.\n");
                result = 0;
                break;
            }
            if (lh != nullptr) break;  // the first one found
        }
        if (result == 0) return 0;
        // Without lh an empty list can still be handed over; with lh an empty list means that the
        // host was not found, which is a failure.
        if (lh != nullptr && out.empty()) return 0;  // not among the hosts that carry NFS
        return out.hand_over(list, true);
    });
}

int glue_get_lh_dsi(const char *ds, const char *lh, orvadm_rsrc_t ***list) {
    return orv::ds::guard([&] {
        const char *found = get_ds_type(ds);
        if (found == nullptr) return 0;
        // Copied so that the comparisons and the calls below do not depend on the pointer that
        // get_ds_type returned.
        const std::string type(found);
        auto is = [&](std::initializer_list<const char *> names) {
            for (const char *n : names)
                if (type == n) return true;
            return false;
        };
        // Each kind keeps its instances in a different place: database and server kinds in rows of
        // their own key, the next group behind conf_get_all_inst, and NFS in the logical hosts
        // that carry it. A new type must be added to one of these lists, or it falls through to 0.
        if (is({"ORACLE", "SYBASE", "INFORMIX"})) return ccd_get_dbms_inst(type.c_str(), lh, list);
        if (is({"HTTP", "DNS", "NEWS", "MAIL"})) return ccd_get_ipro_inst(type.c_str(), lh, list);
        if (is({"SAP", "LOTUS", "TIVOLI", "LDAP"})) return conf_get_all_inst(type.c_str(), lh, list);
        if (type == kNfs) return get_nfs_inst(lh, list);
        return 0;  // the parallel database kinds have no instances of their own
    });
}

}  // extern "C"
