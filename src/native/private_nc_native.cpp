// The private network controller provider's module.
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "orvadm/config.h"
#include "util/cdb_ref.hpp"

// ---------------------------------------------------------------------------
// Node numbers: a host name's position among "cluster.node.%d.hostname".
// ---------------------------------------------------------------------------

namespace {

// The node count as atoi reads it (leading whitespace, a sign, digits,
// anything after them ignored, 0 when there are none), clamped to int
// instead of overflowing.
int node_count(const char *text) {
    long n = std::strtol(text, nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

}  // namespace

extern "C" int GetNodeID(cdb_handle_t *handle, const char *hostname) try {
    if (hostname == nullptr) return -1;
    std::optional<std::string> count = orv::cdb_value(handle, orv::keys::kNumberNodes);
    if (!count) return -1;
    int nodes = node_count(count->c_str());
    for (int i = 0; i < nodes; ++i) {
        std::optional<std::string> name = orv::cdb_value(handle, orv::node_hostname_key(i));
        if (!name) return -1;
        if (*name == hostname) return i;
    }
    return -1;
} catch (const std::bad_alloc &) {
    return -1;
}
