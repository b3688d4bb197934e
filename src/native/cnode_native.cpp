// The cluster node provider's module.
#include <sys/utsname.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cnode.hpp"
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "kit/numbers.hpp"
#include "orvadm/cnode.h"
#include "orvadm/config.h"
#include "orvadm/providers.h"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/config.hpp"

// ---------------------------------------------------------------------------
// The local node's name.
// ---------------------------------------------------------------------------

namespace {

// The caller's buffer holds at least this many bytes.
constexpr std::size_t kNodeNameBuffer = 257;

}  // namespace

// GetLocalNodeName is shared but lives here, with the node provider; the work is cnode::local_node_name.
extern "C" int GetLocalNodeName(char *buffer) {
    return orv::c_entry(0, [&] {
        if (buffer == nullptr) return 0;
        std::optional<std::string> name = orv::cnode::local_node_name();
        if (!name) return 0;
        std::size_t len = std::min(name->size(), kNodeNameBuffer - 1);
        std::memcpy(buffer, name->data(), len);
        buffer[len] = '\0';
        return 1;
    });
}

// ---------------------------------------------------------------------------
// The cluster node provider (type 5); the node status commands and adapter
// groups it reports from are in node_status.cpp.
// ---------------------------------------------------------------------------

namespace orv::cnode {

bool in_node_list(std::string_view list, std::string_view node) {
    for (;;) {
        std::size_t comma = list.find(',');
        if (list.substr(0, comma) == node) return true;
        if (comma == std::string_view::npos) return false;
        list.remove_prefix(comma + 1);
    }
}

std::optional<std::pair<std::string_view, std::string_view>> first_two_tokens(std::string_view row) {
    std::string_view tokens[2];
    std::size_t found = 0, pos = 0;
    while (found < 2 && pos < row.size()) {
        std::size_t colon = row.find(':', pos);
        std::size_t end = colon == std::string_view::npos ? row.size() : colon;
        if (end > pos) tokens[found++] = row.substr(pos, end - pos);
        pos = end + 1;
    }
    if (found < 2) return std::nullopt;
    return std::make_pair(tokens[0], tokens[1]);
}

std::optional<std::string> local_node_name() {
    struct utsname u;
    if (uname(&u) < 0) return std::nullopt;
    return std::string(u.nodename, strnlen(u.nodename, sizeof u.nodename));
}

std::optional<std::string> hahost(const std::string &node) {
    Cdb cdb = Cdb::cluster();
    std::optional<int> id = config::node_id(cdb, node);
    if (!id) return std::nullopt;
    return cdb.value(node_key(*id, "hahost"));
}

}  // namespace orv::cnode

// ---- The provider -------------------------------------------------------------

namespace {

// The text of a node's state code.
std::string_view state_text(int code) {
    switch (code) {
        case ORVADM_STATE_UP:
            return "node is a cluster member";
        case ORVADM_STATE_DOWN:
            return "node is not a cluster member";
        default:
            return "unknown";
    }
}

}  // namespace

extern "C" {

int orvadm_get_cnode_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || state == nullptr) return 0;
        // The configuration file is closed before the status command runs.
        std::optional<int> id = orv::config::node_id(orv::Cdb::cluster(), name);
        if (!id) return 0;
        std::optional<int> membership = orv::cnode::membership(name, *id);
        if (!membership) return 0;
        const int code = orv::cnode::membership_state(*membership);
        return orv::make_state(state, code, state_text(code));
    });
}

int orvadm_get_cnode_props(int, const char *name, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || props == nullptr) return 0;
        std::optional<std::string> address = orv::cnode::hahost(name);
        if (!address) return 0;
        orv::PropList list;
        if (!list.add(ORVADM_PROP_HA_HOST, *address)) return 0;
        return list.hand_over(props);
    });
}

int orvadm_get_cnode_child_types(int, const char *, int *count, int *types) {
    if (count == nullptr || types == nullptr) return 0;
    types[0] = ORVADM_TYPE_PUBLIC_NC;
    types[1] = ORVADM_TYPE_PRIVATE_NC;
    *count = 2;
    return 1;
}

int orvadm_get_cnode_children(int, const char *name, orvadm_rsrc_t ***children) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || children == nullptr) return 0;
        const std::string node(name);
        std::optional<std::vector<std::string>> groups = orv::cnode::afg_groups(node);
        if (!groups) return 0;
        orv::RsrcList list;
        for (const std::string &g : *groups) {
            if (!list.add(ORVADM_TYPE_PUBLIC_NC, orv::provider::dotted_name(node, g), g)) return 0;
        }

        orv::Cdb cdb = orv::Cdb::cluster();
        std::optional<int> id = orv::config::node_id(cdb, node);
        if (!id) return 0;
        const int position = *id;
        std::optional<std::string> nets = cdb.value(orv::keys::kNumberNets);
        if (!nets) return 0;
        for (int i = 0, n = orv::atoi_clamped(*nets); i < n; ++i) {
            std::optional<std::string> ifname = cdb.value(orv::node_key(position, "if", i));
            if (!ifname) return 0;
            if (!list.add(ORVADM_TYPE_PRIVATE_NC, node + "." + *ifname, *ifname)) return 0;
        }
        return list.hand_over(children);
    });
}

int orvadm_get_cnode_primaries(int, const char *, orvadm_rsrc_t ***) { return 1; }

int orvadm_get_cnode_current_primary(int, const char *, orvadm_rsrc_t **) { return 1; }

int orvadm_get_cnode_poss_mastered(int, const char *name, orvadm_rsrc_t ***mastered) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || mastered == nullptr) return 0;
        orv::Cdb ccd = orv::Cdb::ccd();
        if (!ccd) return 0;
        const std::string_view node(name);
        orv::RsrcList list;
        bool ok = true;
        ccd.each("LOGHOST", [&](std::string_view row) {
            auto fields = orv::cnode::first_two_tokens(row);
            if (fields && orv::cnode::in_node_list(fields->second, node))
                ok = list.add(ORVADM_TYPE_LHOST, fields->first, fields->first);
            return ok;
        });
        if (!ok) return 0;
        return list.hand_over(mastered, true);
    });
}

int orvadm_get_cnode_affiliates(int, const char *, orvadm_rsrc_t ***) { return 1; }

}  // extern "C"
