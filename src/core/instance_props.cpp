// A data-service instance (type 3): the configuration of the instance, from
// the rows of its kind or its kind's hadsconf file, followed by the name its
// data service is registered under.
#include <cstring>
#include <string>

#include "core/confparse.hpp"
#include "core/instance_props.hpp"
#include "core/names.hpp"
#include "core/prop_tables.hpp"
#include "core/rows.hpp"
#include "platform/message.hpp"
#include "platform/paths.hpp"
#include "platform/root.hpp"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/dstype.hpp"

namespace {

using orv::ds::ListAnswer;

constexpr const char *kCantOpenCcd = "%s: HACONFIG: can't open ccd file\r\n";

// The configuration database, or the message that it cannot be opened.
orv::Cdb open_ccd() {
    orv::Cdb db = orv::Cdb::ccd();
    if (!db) orv::message(kCantOpenCcd, orv::rooted(orv::paths::kCcdDatabase).c_str());
    return db;
}

// One row of an internet-server kind: its key, its table, and the message
// printed when the instance has none.
struct KindRow {
    const char *key;
    const ccdprop_t *table;
    const char *missing;
};

// The rows of a kind, each chosen by field 0 equal to the instance name
// ignoring case. A missing row only removes its properties.
template <std::size_t N>
ListAnswer<orvadm_prop_t> rows_prop(const char *inst, const KindRow (&rows)[N]) {
    orv::Cdb db = open_ccd();
    if (!db) return std::nullopt;
    orv::ds::Choices choices;
    for (const KindRow &r : rows) {
        if (!choices.choose(db.get(), r.table, r.key, inst, 0)) orv::message(r.missing, inst);
    }
    if (choices.chosen() == 0) return std::nullopt;
    return choices.list();
}

const KindRow kNewsRows[] = {
    {"NSNEWS", orv::ds::news_prop, "Can't get news info for instance %s.\n"},
    {"NSNEWS_PROBE", orv::ds::probe_prop, "Can't get news probe info for instance %s.\n"},
};
const KindRow kHttpRows[] = {
    {"NSHTTP", orv::ds::http_prop, "Can't get http info for instance %s.\n"},
    {"NSHTTP_PROBE", orv::ds::probe_prop, "Can't get http probe info for instance %s.\n"},
};
const KindRow kDnsRows[] = {
    {"DNS", orv::ds::dns_prop, "Can't get dns info for instance %s.\n"},
    {"DNS_PROBE", orv::ds::probe_prop, "Can't get dns probe info for instance %s.\n"},
};
const KindRow kMailRows[] = {
    {"NSMAIL", orv::ds::mail_prop, "Can't get mail info for instance %s.\n"},
    {"NSMAIL_PROBE", orv::ds::probe_prop, "Can't get mail probe info for instance %s.\n"},
    {"NSMAIL_CONF", orv::ds::mail_conf_prop, "Can't get mail configuration info for instance %s.\n"},
};

}  // namespace

namespace orv::ds {

// The properties of a database instance: kind 0 Oracle, 1 Sybase, 2
// Informix; the kind alone chooses the row key and table.
ListAnswer<orvadm_prop_t> dbms_prop(const char *inst, int kind) {
    orv::Cdb db = open_ccd();
    if (!db) return std::nullopt;
    const ccdprop_t *table = nullptr;
    const char *row_key = nullptr;
    switch (kind) {
    case 0:
        table = orv::ds::ora_prop, row_key = "HAORACLE";
        break;
    case 1:
        table = orv::ds::syb_prop, row_key = "HASYBASE";
        break;
    case 2:
        table = orv::ds::infx_prop, row_key = "HAINFORMIX";
        break;
    default:
        return std::nullopt;  // no row is chosen
    }
    orv::ds::Choices choices;
    if (!choices.choose(db.get(), table, row_key, inst, 1)) return std::nullopt;
    return choices.list();
}

// The properties of the instance by the kind of its data service; NFS
// instances have none (a null list).
ListAnswer<orvadm_prop_t> kind_prop(std::string_view type, const char *inst) {
    if (type == "ORACLE") return dbms_prop(inst, 0);
    if (type == "SYBASE") return dbms_prop(inst, 1);
    if (type == "INFORMIX") return dbms_prop(inst, 2);
    if (type == "MAIL") return rows_prop(inst, kMailRows);
    if (type == "HTTP") return rows_prop(inst, kHttpRows);
    if (type == "NEWS") return rows_prop(inst, kNewsRows);
    if (type == "DNS") return rows_prop(inst, kDnsRows);
    if (type == "LOTUS" || type == "TIVOLI" || type == "LDAP" || type == "SAP")
        return orv::ds::conf_properties(type, inst);
    if (type == "NFS") return orv::OwnedProps();
    return std::nullopt;  // the parallel database kinds have no property source
}

ListAnswer<orvadm_prop_t> instance_properties(std::string_view full) {
    std::optional<NameParts> names = split_name(full);
    if (!names) return std::nullopt;
    std::optional<std::string_view> type = type_of(names->ds);
    if (!type) return std::nullopt;
    ListAnswer<orvadm_prop_t> list = kind_prop(*type, names->inst.c_str());
    if (!list) return std::nullopt;

    // The name the data service is registered under: field 0 of its
    // DS_INFO row.
    orv::Cdb db = orv::Cdb::ccd();
    if (!db) return std::nullopt;
    std::optional<std::string> row = find_row(db.get(), "DS_INFO", *type, 0);
    if (!row) return std::nullopt;
    std::string_view registered(*row);
    registered = registered.substr(0, registered.find(':'));

    orvadm_prop_t **raw = list->release();
    int made = alloc_list(&raw, 1);
    list->reset(raw);
    if (!made) return std::nullopt;
    orvadm_prop_t *last = raw[list_count(raw) - 1];
    last->id = ORVADM_PROP_DS_NAME;
    last->value = orv::c_copy(registered);
    if (last->value == nullptr) return std::nullopt;
    return list;
}

}  // namespace orv::ds
