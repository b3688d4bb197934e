// The configuration database rows of the data services: the field
// splitter, the property descriptor tables, the row finder and the
// property builder, the row keys of the instance kinds, and the
// enumeration of instances and of the logical hosts that carry a data
// service.
#include <cstring>
#include <new>
#include <vector>

#include "core/confparse.hpp"
#include "core/instances.hpp"
#include "core/names.hpp"
#include "core/prop_tables.hpp"
#include "core/rows.hpp"
#include "libcdb/common/cdb_reader.hpp"
#include "platform/message.hpp"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/dstype.hpp"

namespace {

// An identified property taken from a field.
constexpr ccdprop_t ident(int field, int id) { return {field, {id, nullptr, nullptr, const_cast<char *>("")}}; }

// A named property taken from a field: the text is its name and its
// description.
constexpr ccdprop_t named(int field, const char *text) {
    return {field, {ORVADM_PROP_NAMED, const_cast<char *>(text), const_cast<char *>(text), const_cast<char *>("")}};
}

constexpr ccdprop_t kEnd = {-1, {ORVADM_PROP_NAMED, nullptr, nullptr, nullptr}};

}  // namespace

namespace orv::ds {

// ---- Descriptor tables --------------------------------------------------

const ccdprop_t ds_info_prop[] = {
    ident(0, ORVADM_PROP_DS_NAME),
    named(1, "Has monitor"),
    ident(3, ORVADM_PROP_DS_VERSION),
    named(4, "Base directory path"),
    kEnd,
};

const ccdprop_t ds_methods_prop[] = {
    ident(1, ORVADM_PROP_START_METHOD),
    ident(2, ORVADM_PROP_START_TIMEOUT),
    ident(3, ORVADM_PROP_STOP_METHOD),
    ident(4, ORVADM_PROP_STOP_TIMEOUT),
    ident(5, ORVADM_PROP_ABORT_METHOD),
    ident(6, ORVADM_PROP_ABORT_TIMEOUT),
    kEnd,
};

const ccdprop_t ds_net_methods_prop[] = {
    ident(1, ORVADM_PROP_NET_START_METHOD),
    ident(2, ORVADM_PROP_NET_START_TIMEOUT),
    ident(3, ORVADM_PROP_NET_STOP_METHOD),
    ident(4, ORVADM_PROP_NET_STOP_TIMEOUT),
    ident(5, ORVADM_PROP_NET_ABORT_METHOD),
    ident(6, ORVADM_PROP_NET_ABORT_TIMEOUT),
    kEnd,
};

const ccdprop_t ds_fm_prop[] = {
    ident(1, ORVADM_PROP_FM_INIT_METHOD),
    ident(2, ORVADM_PROP_FM_INIT_TIMEOUT),
    ident(3, ORVADM_PROP_FM_START_METHOD),
    ident(4, ORVADM_PROP_FM_START_TIMEOUT),
    ident(5, ORVADM_PROP_FM_STOP_METHOD),
    ident(6, ORVADM_PROP_FM_STOP_TIMEOUT),
    named(7, "Fault monitor check path"),
    named(8, "Fault monitor check timeout"),
    kEnd,
};

// The spelling is the one the console has always shown.
const ccdprop_t ds_depend_prop[] = {named(1, "Dependeny list"), kEnd};

const ccdprop_t ds_pkginfo_prop[] = {ident(1, ORVADM_PROP_DS_PACKAGES), kEnd};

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

const ccdprop_t news_prop[] = {
    named(0, "Name"),        ident(1, ORVADM_PROP_DSI_LHOST), named(2, "Base directory of product installation"),
    named(3, "Retry times"), named(4, "Port number"),         kEnd,
};
const ccdprop_t *const http_prop = news_prop;

const ccdprop_t mail_prop[] = {
    named(0, "Name"),           ident(1, ORVADM_PROP_DSI_LHOST), named(2, "Retry times"),
    named(3, "Retry interval"), named(4, "Configuration file"),  kEnd,
};

const ccdprop_t dns_prop[] = {
    named(0, "Name"),        ident(1, ORVADM_PROP_DSI_LHOST),     named(2, "Start program path"),
    named(3, "Retry times"), named(4, "Configuration directory"), kEnd,
};

const ccdprop_t probe_prop[] = {
    named(1, "Fault probe program"),
    named(2, "Probe cycle"),
    named(3, "Fault probe timeout"),
    named(4, "Takeover flag"),
    kEnd,
};

// The last two fields have never had a description of their own.
const ccdprop_t mail_conf_prop[] = {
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

}  // namespace orv::ds

// ---- Row keys -------------------------------------------------------------

namespace {

using orv::ds::ListAnswer;
using orv::ds::NameTriples;
using orv::ds::Part;
using orv::ds::row_field;
using orv::ds::RowField;

struct KeyOf {
    std::string_view type;
    std::string_view key;
};

const KeyOf kDbmsKeys[] = {{"ORACLE", "HAORACLE"}, {"SYBASE", "HASYBASE"}, {"INFORMIX", "HAINFORMIX"}};
const KeyOf kIproKeys[] = {{"HTTP", "NSHTTP"}, {"NEWS", "NSNEWS"}, {"MAIL", "NSMAIL"}, {"DNS", "DNS"}};

template <std::size_t N>
std::optional<std::string_view> key_of(const KeyOf (&keys)[N], std::string_view type) {
    for (const KeyOf &k : keys)
        if (type == k.type) return k.key;
    return std::nullopt;
}

// The rows of these keys belong to a data service, and are matched by
// data-service type; the rows of every other key belong to an instance.
const char *const kDsKeys[] = {"DS_INFO",    "DS_METHOD_PATH", "DS_NM_PATH",
                               "DS_FM_PATH", "DS_DEPSVC_LIST", "DS_PKG_LIST"};

bool is_ds_key(const char *key) {
    for (const char *k : kDsKeys)
        if (std::strcmp(key, k) == 0) return true;
    return false;
}

// The form in which a name is compared: its data-service type for the data
// service keys, its upper-case copy otherwise. Nothing when the name has no
// data-service type.
std::optional<std::string> comparison_form(std::string_view name, bool ds_key) {
    if (!ds_key) return orv::ds::upper(name);
    std::optional<std::string_view> type = orv::ds::type_of(name);
    if (!type) return std::nullopt;
    return std::string(*type);
}

constexpr const char *kLoghostDs = "LOGHOST_DS";
constexpr const char *kNfs = "NFS";

// The database-row enumerators: the rows of the kind's key, each giving an
// instance on the logical host in field lh_field named by field inst_field.
ListAnswer<orvadm_rsrc_t> rows_inst(std::string_view type, Part lh, std::optional<std::string_view> key, int lh_field,
                                    int inst_field) {
    orv::Cdb db = orv::Cdb::ccd();
    if (!db || !key) return std::nullopt;
    NameTriples names(ORVADM_DB_INSTANCES_MAX);
    bool out_of_memory = false;
    db.each(std::string(*key), [&](std::string_view row) {
        RowField host = row_field(row, lh_field);
        if (!host.exists()) return true;
        if (lh && host.value() != lh) return true;
        RowField inst = row_field(row, inst_field);
        if (!inst.exists()) return true;
        if (names.add(host.value(), type, inst.value()) == NameTriples::Added::kNoMemory) {
            out_of_memory = true;
            return false;
        }
        return !names.full();  // the rows after the limit are not read
    });
    if (out_of_memory) return std::nullopt;
    return names.resources(ORVADM_TYPE_DS_INSTANCE);
}

}  // namespace

namespace orv::ds {

int table_size(const ccdprop_t *table) {
    if (table == nullptr) return -1;
    int n = 0;
    while (table[n].field >= 0) {
        if (++n > ORVADM_CCDPROP_MAX) return -1;
    }
    return n;
}

std::optional<std::string_view> dbms_key(std::string_view type) { return key_of(kDbmsKeys, type); }
std::optional<std::string_view> ipro_key(std::string_view type) { return key_of(kIproKeys, type); }

std::optional<std::string> find_row(cdb_handle_t *db, const char *key, std::string_view wanted, int index) {
    const bool ds_key = is_ds_key(key);
    std::optional<std::string> want = comparison_form(wanted, ds_key);
    if (!want) return std::nullopt;
    for (orv::cdb::Found found = orv::cdb::match(db, key); found.code == CDB_OK;
         found = orv::cdb::next_match(db, key)) {
        const char *row = found.value.get();
        RowField f = row_field(row, index);
        // A missing field, or a null one, names nothing: the next row. So
        // does a field that names no data-service type.
        if (f.kind != RowField::kText) continue;
        if (comparison_form(f.text, ds_key) == want) return std::string(row);
    }
    return std::nullopt;
}

ListAnswer<orvadm_prop_t> props_of(const std::vector<ChosenRow> &rows) {
    unsigned int total = 0;
    for (const ChosenRow &c : rows) {
        if (c.row == nullptr) continue;
        int n = table_size(c.table);
        if (n < 0) return std::nullopt;
        total += static_cast<unsigned int>(n);
    }
    orvadm_prop_t **raw = nullptr;
    int made = alloc_list(&raw, total);
    OwnedProps list(raw);
    if (!made) throw std::bad_alloc();
    int k = 0;
    for (const ChosenRow &c : rows) {
        if (c.row == nullptr) continue;
        for (const ccdprop_t *e = c.table; e->field >= 0; ++e) {
            // A missing field gives the empty string, a null one no value.
            RowField f = row_field(c.row, e->field);
            fill_prop(&e->prop, f.exists() ? f.value() : Part(""), raw[k++]);
        }
    }
    return list;
}

bool Choices::choose(cdb_handle_t *db, const ccdprop_t *table, const char *key, const char *wanted, int index) {
    items_.push_back({table, std::nullopt});
    if (key == nullptr || wanted == nullptr) return false;
    items_.back().row = find_row(db, key, wanted, index);
    return items_.back().row.has_value();
}

int Choices::chosen() const {
    int n = 0;
    for (const Item &c : items_) n += c.row.has_value();
    return n;
}

ListAnswer<orvadm_prop_t> Choices::list() const {
    std::vector<ChosenRow> rows;
    for (const Item &c : items_) rows.push_back({c.table, c.row ? c.row->c_str() : nullptr});
    return props_of(rows);
}

ListAnswer<orvadm_rsrc_t> db_instances(std::string_view type, Part lh) {
    return rows_inst(type, lh, dbms_key(type), 2, 1);
}

ListAnswer<orvadm_rsrc_t> server_instances(std::string_view type, Part lh) {
    return rows_inst(type, lh, ipro_key(type), 1, 0);
}

ListAnswer<orvadm_rsrc_t> type_hosts(std::string_view type) {
    orv::Cdb db = orv::Cdb::ccd();
    if (!db) return std::nullopt;
    NameTriples names(ORVADM_LOGICAL_HOSTS_MAX);
    bool out_of_memory = false;
    db.each(kLoghostDs, [&](std::string_view row) {
        RowField ds = row_field(row, 1);
        if (ds.kind != RowField::kText || type_of(ds.text) != type) return true;
        RowField host = row_field(row, 0);
        if (!host.exists()) return true;
        if (names.add(std::nullopt, std::nullopt, host.value()) == NameTriples::Added::kNoMemory) {
            out_of_memory = true;
            return false;
        }
        return !names.full();
    });
    if (out_of_memory) return std::nullopt;
    return names.resources(ORVADM_TYPE_LHOST);
}

ListAnswer<orvadm_rsrc_t> service_hosts(std::string_view ds) {
    std::optional<std::string_view> type = type_of(ds);
    if (!type) return std::nullopt;
    return type_hosts(*type);
}

ListAnswer<orvadm_rsrc_t> nfs_instances(Part lh) {
    ListAnswer<orvadm_rsrc_t> hosts = service_hosts(kNfs);
    if (!hosts || list_count(hosts->get()) == 0) return std::nullopt;  // no logical host carries NFS
    RsrcList out;
    for (orvadm_rsrc_t **p = hosts->get(); *p != nullptr; ++p) {
        const orvadm_rsrc_t *host = *p;
        if (lh && (host->label == nullptr || host->label != *lh)) continue;
        // An NFS instance is named by its logical host; one whose name would
        // be too long cannot be reported.
        std::optional<std::string> name = full_name(part(host->name), kNfs, lh ? *lh : part(host->name));
        if (!name) {
            if (!lh) continue;
            return std::nullopt;
        }
        if (!out.add(ORVADM_TYPE_DS_INSTANCE, name->c_str(), host->label)) {
            orv::message("get_nfs_inst: out of memory.\n");
            return std::nullopt;
        }
        if (lh) break;  // the first one found
    }
    if (lh && out.empty()) return std::nullopt;  // not among the hosts that carry NFS
    return listed(out);
}

ListAnswer<orvadm_rsrc_t> instances(std::string_view ds, Part lh) {
    std::optional<std::string_view> type = type_of(ds);
    if (!type) return std::nullopt;
    auto is = [&](std::initializer_list<std::string_view> names) {
        for (std::string_view n : names)
            if (*type == n) return true;
        return false;
    };
    if (is({"ORACLE", "SYBASE", "INFORMIX"})) return db_instances(*type, lh);
    if (is({"HTTP", "DNS", "NEWS", "MAIL"})) return server_instances(*type, lh);
    if (is({"SAP", "LOTUS", "TIVOLI", "LDAP"})) return conf_instances(*type, lh);
    if (*type == kNfs) return nfs_instances(lh);
    return std::nullopt;  // the parallel database kinds have no instances of their own
}

}  // namespace orv::ds
