// The cluster node provider's exports (type 5) and GetLocalNodeName: each
// asks the node's core (core/cnode.hpp) and turns its value into the C
// answer.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cnode.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/cnode.h"
#include "orvadm/config.h"
#include "orvadm/providers.h"
#include "util/answers.hpp"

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
        // On failure the buffer is left as it was, so a caller must look at the result before
        // reading it.
        if (!name) return 0;
        // One byte is kept for the terminator: a name of 300 bytes is cut to 256 and the zero goes
        // to buffer[256], the last byte of the 257.
        std::size_t len = std::min(name->size(), kNodeNameBuffer - 1);
        std::memcpy(buffer, name->data(), len);
        buffer[len] = '\0';
        return 1;
    });
}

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
        std::optional<int> code = orv::cnode::state(name);
        if (!code) return 0;
        return orv::make_state(state, *code, state_text(*code));
    });
}

int orvadm_get_cnode_props(int, const char *name, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || props == nullptr) return 0;
        std::optional<std::string> address = orv::cnode::hahost(name);
        // A node with no address fails the query; it does not answer with an empty property list.
        if (!address) return 0;
        orv::PropList list;
        if (!list.add(ORVADM_PROP_HA_HOST, *address)) return 0;
        return list.hand_over(props);
    });
}

int orvadm_get_cnode_child_types(int, const char *, int *count, int *types) {
    // The array's length is not passed in, so the caller must provide room for at least two codes;
    // the bridge passes one of ORVADM_TYPE_SLOTS.
    if (count == nullptr || types == nullptr) return 0;
    types[0] = ORVADM_TYPE_PUBLIC_NC;
    types[1] = ORVADM_TYPE_PRIVATE_NC;
    *count = 2;
    return 1;
}

int orvadm_get_cnode_children(int, const char *name, orvadm_rsrc_t ***children) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || children == nullptr) return 0;
        std::optional<std::vector<orv::Rsrc>> found = orv::cnode::children(name);
        if (!found) return 0;
        return orv::RsrcList(std::move(*found)).hand_over(children);
    });
}

// Succeeds without writing the out-parameter, so the caller must set its pointer to null
// beforehand. Held::ask in the bridge does, and get_primaries then answers 1 without a callback.
int orvadm_get_cnode_primaries(int, const char *, orvadm_rsrc_t ***) { return 1; }

int orvadm_get_cnode_current_primary(int, const char *, orvadm_rsrc_t **) { return 1; }

int orvadm_get_cnode_poss_mastered(int, const char *name, orvadm_rsrc_t ***mastered) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || mastered == nullptr) return 0;
        std::optional<std::vector<orv::Rsrc>> found = orv::cnode::poss_mastered(name);
        if (!found) return 0;
        return orv::RsrcList(std::move(*found)).hand_over(mastered, true);
    });
}

// Leaves the pointer untouched as well; the bridge's report_list takes the null it started with as
// an empty list and answers 1.
int orvadm_get_cnode_affiliates(int, const char *, orvadm_rsrc_t ***) { return 1; }

}  // extern "C"
