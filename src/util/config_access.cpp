// Access to the cluster's configuration files: the local cluster's name,
// its configuration file, and rows and fields of the configuration
// database.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "kit/numbers.hpp"
#include "libcdb/common/cdb_reader.hpp"
#include "orvadm/config.h"
#include "platform/paths.hpp"
#include "platform/root.hpp"
#include "util/cdb_ref.hpp"
#include "util/config.hpp"

namespace {

// The cluster name file's first line is read into a buffer of this size, so
// at most one byte less of it is taken.
constexpr int kClusterNameBuffer = 80;

// The name becomes part of a path inside the configuration directory; a
// name that could lead the path out of it is refused.
bool safe_cluster_name(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

}  // namespace

namespace orv::config {

std::optional<std::string> local_cluster_name() {
    std::string path = rooted(paths::kClusterNameFile);
    std::FILE *f = std::fopen(path.c_str(), "re");
    if (f == nullptr) return std::nullopt;
    char buffer[kClusterNameBuffer];
    char *got = std::fgets(buffer, sizeof buffer, f);
    std::fclose(f);
    if (got == nullptr) return std::nullopt;
    std::string name(buffer);
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

std::optional<std::string> cluster_cdb_path() {
    std::optional<std::string> name = local_cluster_name();
    if (!name || !safe_cluster_name(*name)) return std::nullopt;
    // kClusterCdbFormat with the cluster name in place of its "%s".
    std::string_view format = paths::kClusterCdbFormat;
    std::size_t at = format.find("%s");
    std::string path(format.substr(0, at));
    path.append(*name);
    path.append(format.substr(at + 2));
    return rooted(path);
}

CStr ccd_row(cdb_handle_t *handle, std::string_view key, std::string_view match, int n) {
    for (cdb::Found f = cdb::match(handle, key); f.code == CDB_OK; f = cdb::next_match(handle, key)) {
        if (ccd_field_view(f.value.get(), n) == match) return std::move(f.value);
    }
    return nullptr;
}

std::string gui_readable_list(std::string_view list) {
    std::string out;
    out.reserve(list.size() + list.size() / 2);
    for (char c : list) {
        out += c;
        if (c == ',') out += ' ';
    }
    return out;
}

std::optional<int> node_id(cdb_handle_t *handle, std::string_view name) {
    std::optional<std::string> count = cdb_value(handle, keys::kNumberNodes);
    if (!count) return std::nullopt;
    int id = node_number(node_hostnames(handle, atoi_clamped(*count)), name);
    if (id < 0) return std::nullopt;
    return id;
}

}  // namespace orv::config

extern "C" {

// These functions answer null when memory runs out.

char *get_local_cluster_name(void) {
    return orv::c_entry(nullptr, [] { return orv::c_copy(orv::config::local_cluster_name()); });
}

cdb_handle_t *get_cdb(void) {
    return orv::c_entry(nullptr, [] { return orv::Cdb::cluster().release(); });
}

char *get_ccd_field(const char *row, int n) {
    return orv::c_entry(nullptr, [&]() -> char * {
        if (row == nullptr) return nullptr;
        return orv::c_copy(orv::ccd_field_view(row, n));
    });
}

char *get_ccd_row(cdb_handle_t *handle, const char *key, const char *match, int n) {
    return orv::c_entry(nullptr, [&]() -> char * {
        if (key == nullptr || match == nullptr) return nullptr;
        return orv::config::ccd_row(handle, key, match, n).release();
    });
}

char *get_gui_readable_list(const char *list) {
    return orv::c_entry(nullptr, [&]() -> char * {
        if (list == nullptr) return nullptr;
        return orv::c_copy(orv::config::gui_readable_list(list));
    });
}

}  // extern "C"
