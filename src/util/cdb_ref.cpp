#include "util/cdb_ref.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "libcdb/common/cdb_reader.hpp"
#include "platform/paths.hpp"
#include "platform/root.hpp"
#include "util/config.hpp"

namespace orv {

namespace {

// The node number of a host-name key, as node_hostname_key writes it: a
// decimal int without sign or leading zeros between the format's two parts.
std::optional<int> hostname_key_number(std::string_view key) {
    const std::string_view format = keys::kNodeHostnameFormat;
    const std::size_t at = format.find("%d");
    const std::string_view prefix = format.substr(0, at), suffix = format.substr(at + 2);
    if (key.size() <= prefix.size() + suffix.size() || !key.starts_with(prefix) || !key.ends_with(suffix))
        return std::nullopt;
    const std::string_view digits = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    if (digits[0] < '0' || digits[0] > '9' || (digits[0] == '0' && digits.size() > 1)) return std::nullopt;
    int n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

}  // namespace

std::vector<NodeHost> node_hostnames(cdb_handle_t *handle, int count) {
    std::vector<NodeHost> hosts;
    if (count <= 0) return hosts;
    // A lookup finds the first line of its key, and fails at a line that
    // does not parse before it: the scan stops there as well.
    cdb::scan(handle, [&](std::string_view key, const char *value) {
        std::optional<int> n = hostname_key_number(key);
        if (n && *n < count) hosts.push_back({*n, value});
        return true;
    });
    std::stable_sort(hosts.begin(), hosts.end(), [](const NodeHost &a, const NodeHost &b) { return a.id < b.id; });
    hosts.erase(
        std::unique(hosts.begin(), hosts.end(), [](const NodeHost &a, const NodeHost &b) { return a.id == b.id; }),
        hosts.end());
    // A reference is followed as the lookup follows it; one that fails
    // leaves the number without a host name.
    std::vector<NodeHost> named;
    named.reserve(hosts.size());
    for (NodeHost &h : hosts) {
        if (cdb::is_reference(h.name.c_str())) {
            std::optional<std::string> value = cdb_value(handle, node_hostname_key(h.id));
            if (!value) continue;
            h.name = std::move(*value);
        }
        named.push_back(std::move(h));
    }
    return named;
}

int node_number(const std::vector<NodeHost> &hosts, std::string_view name) {
    for (std::size_t k = 0; k < hosts.size(); ++k) {
        if (hosts[k].id != static_cast<int>(k)) return -1;
        if (hosts[k].name == name) return hosts[k].id;
    }
    return -1;
}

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
    return std::string(key, n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof key - 1));
}

std::optional<std::string_view> ccd_field_view(std::string_view row, int n) {
    // Step past one ":" for each field before field n.
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        std::size_t colon = row.find(':', start);
        if (colon == std::string_view::npos) return std::nullopt;
        start = colon + 1;
    }
    std::size_t end = row.find(':', start);
    return row.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::optional<std::string> ccd_field(std::string_view row, int n) {
    std::optional<std::string_view> field = ccd_field_view(row, n);
    if (!field) return std::nullopt;
    return std::string(*field);
}

Cdb Cdb::open(const std::string &path) { return Cdb(cdb::open(path.c_str())); }

Cdb Cdb::cluster() {
    std::optional<std::string> path = config::cluster_cdb_path();
    return path ? open(*path) : Cdb();
}

Cdb Cdb::ccd() { return open(rooted(paths::kCcdDatabase)); }

Cdb &Cdb::operator=(Cdb &&other) noexcept {
    if (this != &other) {
        cdb::close(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

std::optional<std::string> cdb_value(cdb_handle_t *handle, const std::string &key) {
    cdb::Found f = cdb::match(handle, key);
    if (f.code != CDB_OK) return std::nullopt;
    return std::string(f.value.get());
}

std::optional<std::string> Cdb::row(const std::string &key, const std::string &match, int n) const {
    CStr row = config::ccd_row(handle_, key, match, n);
    if (!row) return std::nullopt;
    return std::string(row.get());
}

}  // namespace orv
