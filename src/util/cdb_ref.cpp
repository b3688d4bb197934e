#include "util/cdb_ref.hpp"

#include <cstdio>
#include <cstdlib>

#include "orvadm/config.h"
#include "platform/root.hpp"
#include "util/paths.hpp"

namespace orv {

namespace {

// Takes a string the C side allocated and frees it.
std::optional<std::string> take(char *s) {
    if (s == nullptr) return std::nullopt;
    std::string out(s);
    std::free(s);
    return out;
}

}  // namespace

std::string node_key(int node, std::string_view what) {
    std::string key = "cluster.node." + std::to_string(node) + ".";
    key += what;
    return key;
}

std::string node_key(int node, std::string_view what, int index) {
    return node_key(node, what) + "." + std::to_string(index);
}

std::string node_hostname_key(int node) {
    // Node host-name keys are at most 50 bytes; an int fills at most 11 of them.
    char key[50];
    int n = std::snprintf(key, sizeof key, keys::kNodeHostnameFormat, node);
    return std::string(key, n < 0 ? 0 : static_cast<std::size_t>(n) < sizeof key ? n : sizeof key - 1);
}

std::optional<std::string> ccd_field(std::string_view row, int n) {
    // Step past one ":" for each field before field n.
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        std::size_t colon = row.find(':', start);
        if (colon == std::string_view::npos) return std::nullopt;
        start = colon + 1;
    }
    std::size_t end = row.find(':', start);
    return std::string(row.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

Cdb Cdb::open(const std::string &path) { return Cdb(cdbopen(path.c_str())); }

Cdb Cdb::cluster() { return Cdb(get_cdb()); }

Cdb Cdb::ccd() { return open(rooted(paths::kCcdDatabase)); }

Cdb &Cdb::operator=(Cdb &&other) noexcept {
    if (this != &other) {
        cdbclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

std::optional<std::string> cdb_value(cdb_handle_t *handle, const std::string &key) {
    char *v = nullptr;
    if (cdbmatch(handle, key.c_str(), &v) != CDB_OK) return std::nullopt;
    return take(v);
}

std::optional<std::string> Cdb::row(const std::string &key, const std::string &match, int n) const {
    if (handle_ == nullptr) return std::nullopt;
    return take(get_ccd_row(handle_, key.c_str(), match.c_str(), n));
}

Cdb::Owned::~Owned() { std::free(s); }

}  // namespace orv
