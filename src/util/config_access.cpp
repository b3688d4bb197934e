// Access to the cluster's configuration files: the local cluster's name,
// its configuration file, and rows and fields of the configuration
// database.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "orvadm/config.h"
#include "platform/root.hpp"
#include "util/cdb_ref.hpp"
#include "util/config.hpp"
#include "util/numbers.hpp"
#include "util/paths.hpp"

namespace {

// The cluster name file's first line is read into a buffer of this size, so
// at most one byte less of it is taken.
constexpr int kClusterNameBuffer = 80;

// The name becomes part of a path inside the configuration directory; a
// name that could lead the path out of it is refused.
bool safe_cluster_name(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

// kClusterCdbFormat with the cluster name in place of its "%s".
std::string cluster_cdb_path(std::string_view name) {
    std::string_view format = orv::paths::kClusterCdbFormat;
    std::size_t at = format.find("%s");
    std::string path(format.substr(0, at));
    path.append(name);
    path.append(format.substr(at + 2));
    return orv::rooted(path);
}

}  // namespace

namespace orv::config {

std::optional<int> node_id(cdb_handle_t *handle, std::string_view name) {
    std::optional<std::string> count = cdb_value(handle, keys::kNumberNodes);
    if (!count) return std::nullopt;
    int id = node_number(node_hostnames(handle, atoi_clamped(*count)), name);
    if (id < 0) return std::nullopt;
    return id;
}

}  // namespace orv::config

extern "C" {

// These functions answer null when memory runs out, std::string's included.

char *get_local_cluster_name(void) try {
    std::string path = orv::rooted(orv::paths::kClusterNameFile);
    std::FILE *f = std::fopen(path.c_str(), "re");
    if (f == nullptr) return nullptr;
    char buffer[kClusterNameBuffer];
    char *got = std::fgets(buffer, sizeof buffer, f);
    std::fclose(f);
    if (got == nullptr) return nullptr;
    std::size_t len = std::strlen(buffer);
    if (len > 0 && buffer[len - 1] == '\n') buffer[--len] = '\0';
    return strdup(buffer);
} catch (const std::bad_alloc &) {
    return nullptr;
}

cdb_handle_t *get_cdb(void) try {
    std::unique_ptr<char, decltype(&std::free)> name(get_local_cluster_name(), &std::free);
    if (name == nullptr || !safe_cluster_name(name.get())) return nullptr;
    return cdbopen(cluster_cdb_path(name.get()).c_str());
} catch (const std::bad_alloc &) {
    return nullptr;
}

char *get_ccd_field(const char *row, int n) try {
    if (row == nullptr) return nullptr;
    std::optional<std::string> field = orv::ccd_field(row, n);
    return field ? strdup(field->c_str()) : nullptr;
} catch (const std::bad_alloc &) {
    return nullptr;
}

char *get_ccd_row(cdb_handle_t *handle, const char *key, const char *match, int n) {
    if (key == nullptr || match == nullptr) return nullptr;
    char *row = nullptr;
    for (int rc = cdbmatch(handle, key, &row); rc == CDB_OK; rc = cdbnmatch(handle, key, &row)) {
        bool equal = false;
        try {
            std::optional<std::string> field = orv::ccd_field(row, n);
            equal = field && *field == match;
        } catch (const std::bad_alloc &) {
            // No copy of the field: the row is passed over.
        }
        if (equal) return row;
        std::free(row);
    }
    return nullptr;
}

char *get_gui_readable_list(const char *list) {
    if (list == nullptr) return nullptr;
    std::size_t commas = 0;
    for (const char *p = list; *p != '\0'; ++p) commas += *p == ',';
    char *out = static_cast<char *>(std::malloc(std::strlen(list) + commas + 1));
    if (out == nullptr) return nullptr;
    char *q = out;
    for (const char *p = list; *p != '\0'; ++p) {
        *q++ = *p;
        if (*p == ',') *q++ = ' ';
    }
    *q = '\0';
    return out;
}

}  // extern "C"
