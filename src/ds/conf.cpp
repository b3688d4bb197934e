// The C functions over the instance configuration files (hadsconf): the
// file and property table of a kind, the "key = value" rule, the instances
// and the settings of one instance.
#include <cstdio>

#include "core/confparse.hpp"
#include "core/instances.hpp"
#include "core/queries.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/ds.h"

using orv::ds::hand_over;
using orv::ds::part;

extern "C" {

int get_dsi_conf(const char *type, char *path, const orvadm_prop_t **table, int *count) {
    if (type == nullptr || path == nullptr || table == nullptr || count == nullptr) return 0;
    std::optional<orv::ds::ConfFile> conf = orv::ds::conf_file(type);
    if (!conf) return 0;
    std::snprintf(path, ORVADM_DSI_CONF_PATH_MAX, "%s", conf->path);
    *table = conf->table;
    *count = conf->count;
    return 1;
}

int get_value(const char *line, const char *key, char **value) {
    if (line == nullptr || key == nullptr || value == nullptr) return 0;
    std::optional<std::string_view> v = orv::ds::value_in(line, key);
    if (!v) return 0;
    char *out = orv::c_copy(*v);
    if (out == nullptr) return 0;
    *value = out;
    return 1;
}

int conf_get_all_inst(const char *type, const char *lh, orvadm_rsrc_t ***list) {
    if (type == nullptr || list == nullptr) return 0;
    return orv::c_entry(0, [&] { return hand_over(orv::ds::conf_instances(type, part(lh)), list); });
}

int init_conf_dsi_prop(const char *type, const char *inst, orvadm_prop_t ***list) {
    if (type == nullptr || inst == nullptr || list == nullptr) return 0;
    return orv::c_entry(0, [&] { return hand_over(orv::ds::conf_properties(type, inst), list); });
}

}  // extern "C"
