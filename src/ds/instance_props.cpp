// The C functions of a data-service instance (type 3): its properties, by
// its kind or by its full name.
#include <string_view>

#include "core/confparse.hpp"
#include "core/instance_props.hpp"
#include "core/queries.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/ds.h"

namespace {

// Runs a property query for an export: 0 without a place for the answer.
template <typename Query>
int props_answer(orvadm_prop_t ***props, Query &&query) {
    if (props == nullptr) return 0;
    return orv::c_entry(0, [&] { return orv::ds::hand_over(query(), props); });
}

// The properties of an internet-server instance for an export.
int rows_answer(const char *inst, std::string_view type, orvadm_prop_t ***props) {
    if (inst == nullptr) return 0;
    return props_answer(props, [&] { return orv::ds::kind_prop(type, inst); });
}

}  // namespace

extern "C" {

int get_dbms_prop(const char *inst, int kind, const char *, orvadm_prop_t ***props) {
    if (inst == nullptr) return 0;
    return props_answer(props, [&] { return orv::ds::dbms_prop(inst, kind); });
}

int get_news_prop(const char *inst, orvadm_prop_t ***props) { return rows_answer(inst, "NEWS", props); }
int get_http_prop(const char *inst, orvadm_prop_t ***props) { return rows_answer(inst, "HTTP", props); }
int get_dns_prop(const char *inst, orvadm_prop_t ***props) { return rows_answer(inst, "DNS", props); }
int get_mail_prop(const char *inst, orvadm_prop_t ***props) { return rows_answer(inst, "MAIL", props); }

int get_dsi_conf_prop(const char *type, const char *inst, orvadm_prop_t ***props) {
    if (type == nullptr || inst == nullptr) return 0;
    return props_answer(props, [&] { return orv::ds::conf_properties(type, inst); });
}

int get_nfs_prop(const char *, orvadm_prop_t ***props) {
    if (props == nullptr) return 0;
    return orv::nothing(props);
}

int glue_is_dsi_child(const char *, int, const char *, char **) { return 0; }

int glue_get_dsi_prop(const char *full, orvadm_prop_t ***props) {
    if (props == nullptr) return 0;
    *props = nullptr;
    if (full == nullptr) return 0;
    return props_answer(props, [&] { return orv::ds::instance_properties(full); });
}

}  // extern "C"
