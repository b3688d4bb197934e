// A data-service instance (type 3): the configuration of the instance, from
// the rows of its kind or its kind's hadsconf file, followed by the name its
// data service is registered under.
#include <cstring>
#include <string>

#include "ds/dsutil.hpp"
#include "orvadm/dstype.h"
#include "platform/message.hpp"
#include "platform/root.hpp"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/paths.hpp"

namespace {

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
    const ccdprop_t *(*table)();
    const char *missing;
};

// The rows of a kind, each chosen by field 0 equal to the instance name
// ignoring case. A missing row only removes its properties.
template <std::size_t N>
int rows_prop(const char *inst, const KindRow (&rows)[N], orvadm_prop_t ***props) {
    if (inst == nullptr || props == nullptr) return 0;
    return orv::ds::guard([&] {
        orv::Cdb db = open_ccd();
        if (!db) return 0;
        orv::ds::Choices choices;
        for (const KindRow &r : rows) {
            if (!choices.choose(db.get(), r.table(), r.key, inst, 0)) orv::message(r.missing, inst);
        }
        if (choices.chosen() == 0) return 0;
        return choices.build(props);
    });
}

const KindRow kNewsRows[] = {
    {"NSNEWS", get_news_prop_arr, "Can't get news info for instance %s.\n"},
    {"NSNEWS_PROBE", get_probe_prop_arr, "Can't get news probe info for instance %s.\n"},
};
const KindRow kHttpRows[] = {
    {"NSHTTP", get_http_prop_arr, "Can't get http info for instance %s.\n"},
    {"NSHTTP_PROBE", get_probe_prop_arr, "Can't get http probe info for instance %s.\n"},
};
const KindRow kDnsRows[] = {
    {"DNS", get_dns_prop_arr, "Can't get dns info for instance %s.\n"},
    {"DNS_PROBE", get_probe_prop_arr, "Can't get dns probe info for instance %s.\n"},
};
const KindRow kMailRows[] = {
    {"NSMAIL", get_mail_prop_arr, "Can't get mail info for instance %s.\n"},
    {"NSMAIL_PROBE", get_probe_prop_arr, "Can't get mail probe info for instance %s.\n"},
    {"NSMAIL_CONF", get_mailconf_prop_arr, "Can't get mail configuration info for instance %s.\n"},
};

// The properties of the instance by the kind of its data service.
int kind_prop(const std::string &type, const char *inst, orvadm_prop_t ***props) {
    if (type == "ORACLE") return get_dbms_prop(inst, 0, "HAORACLE", props);
    if (type == "SYBASE") return get_dbms_prop(inst, 1, "HASYBASE", props);
    if (type == "INFORMIX") return get_dbms_prop(inst, 2, "HAINFORMIX", props);
    if (type == "MAIL") return get_mail_prop(inst, props);
    if (type == "HTTP") return get_http_prop(inst, props);
    if (type == "NEWS") return get_news_prop(inst, props);
    if (type == "DNS") return get_dns_prop(inst, props);
    if (type == "LOTUS" || type == "TIVOLI" || type == "LDAP" || type == "SAP")
        return get_dsi_conf_prop(type.c_str(), inst, props);
    if (type == "NFS") return get_nfs_prop(inst, props);
    return 0;  // the parallel database kinds have no property source
}

struct PropsDeleter {
    void operator()(orvadm_prop_t **list) const { orvadm_free_props(&list); }
};

}  // namespace

extern "C" {

int get_dbms_prop(const char *inst, int kind, const char *key, orvadm_prop_t ***props) {
    if (inst == nullptr || props == nullptr) return 0;
    return orv::ds::guard([&] {
        orv::Cdb db = open_ccd();
        if (!db) return 0;
        const ccdprop_t *table = nullptr;
        const char *row_key = nullptr;
        switch (kind) {
            case 0:
                table = get_ora_prop_arr(), row_key = "HAORACLE";
                break;
            case 1:
                table = get_syb_prop_arr(), row_key = "HASYBASE";
                break;
            case 2:
                table = get_infx_prop_arr(), row_key = "HAINFORMIX";
                break;
            default:
                return 0;  // no row is chosen
        }
        orv::ds::Choices choices;
        if (!choices.choose(db.get(), table, row_key, inst, 1)) return 0;
        return choices.build(props);
    });
}

int get_news_prop(const char *inst, orvadm_prop_t ***props) { return rows_prop(inst, kNewsRows, props); }
int get_http_prop(const char *inst, orvadm_prop_t ***props) { return rows_prop(inst, kHttpRows, props); }
int get_dns_prop(const char *inst, orvadm_prop_t ***props) { return rows_prop(inst, kDnsRows, props); }
int get_mail_prop(const char *inst, orvadm_prop_t ***props) { return rows_prop(inst, kMailRows, props); }

int get_dsi_conf_prop(const char *type, const char *inst, orvadm_prop_t ***props) {
    return init_conf_dsi_prop(type, inst, props);
}

int get_nfs_prop(const char *, orvadm_prop_t ***props) {
    if (props == nullptr) return 0;
    *props = nullptr;
    return 1;
}

int glue_is_dsi_child(const char *, int, const char *, char **) { return 0; }

int glue_get_dsi_prop(const char *full, orvadm_prop_t ***props) {
    if (props == nullptr) return 0;
    *props = nullptr;
    return orv::ds::guard([&] {
        char *lh = nullptr, *ds = nullptr, *inst = nullptr;
        if (!get_names(full, &lh, &ds, &inst)) return 0;
        orv::ds::CStr lh_owned(lh), ds_owned(ds), inst_owned(inst);
        const char *found = get_ds_type(ds);
        if (found == nullptr) return 0;
        const std::string type(found);

        orvadm_prop_t **raw = nullptr;
        int ok = kind_prop(type, inst, &raw);
        std::unique_ptr<orvadm_prop_t *, PropsDeleter> list(raw);
        if (!ok) return 0;

        // The name the data service is registered under: field 0 of its
        // DS_INFO row.
        orv::Cdb db = orv::Cdb::ccd();
        if (!db) return 0;
        prop_val_t info{nullptr, nullptr};
        if (!set_prop_val(db.get(), get_dsinfo_prop_arr(), "DS_INFO", type.c_str(), 0, &info)) return 0;
        orv::ds::CStr row(info.row);
        std::string_view registered(row.get());
        registered = registered.substr(0, registered.find(':'));

        raw = list.release();
        ok = orvadm_alloc_props(&raw, 1);
        list.reset(raw);
        if (!ok) return 0;
        orvadm_prop_t *last = raw[orvadm_get_props_count(raw) - 1];
        last->id = ORVADM_PROP_DS_NAME;
        last->value = orv::c_copy(registered);
        if (last->value == nullptr) return 0;
        *props = list.release();
        return 1;
    });
}

}  // extern "C"
