// The private network controller provider's module.
#include <cstring>
#include <optional>
#include <string>

#include "core/net_parse.hpp"
#include "core/private_nc.hpp"
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/config.h"
#include "orvadm/network.h"
#include "orvadm/providers.h"
#include "util/answers.hpp"
#include "util/config.hpp"

// ---------------------------------------------------------------------------
// Node numbers: a host name's position among "cluster.node.%d.hostname".
// ---------------------------------------------------------------------------

// GetNodeID is shared but lives here, with the interconnect numbers that build on it; the work is config::node_id.
extern "C" int GetNodeID(cdb_handle_t *handle, const char *hostname) {
    // The failure value is -1 for a null host name, for a name that config::node_id does not find
    // and for a failure inside c_entry, so callers test for -1 rather than 0.
    return orv::c_entry(-1, [&] {
        if (hostname == nullptr) return -1;
        return orv::config::node_id(handle, hostname).value_or(-1);
    });
}

// ---------------------------------------------------------------------------
// Private network controllers (type 12): the exports over the core
// (core/private_nc.hpp).
// ---------------------------------------------------------------------------

namespace {

// Copies text and its terminating NUL only when both fit, and otherwise returns false with the
// buffer untouched. The test is >= because the NUL needs a byte of its own: with size 8, a text of
// 7 characters is taken and ends at buffer[7], while one of 8 is refused.
bool copy_out(std::string_view text, char *buffer, std::size_t size) {
    if (text.size() >= size) return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

// Turns a null name into the same empty answer as a name that cannot be split, so the exports
// below need only one test for both.
std::optional<orv::net::NodePart> interface_name(const char *name) {
    if (name == nullptr) return std::nullopt;
    return orv::net::split_node_name(name);
}

}  // namespace

extern "C" {

int SplitResourceName(const char *name, char *node, char *interface_name_out) {
    return orv::c_entry(0, [&] {
        std::optional<orv::net::NodePart> parts = interface_name(name);
        if (!parts || node == nullptr || interface_name_out == nullptr) return 0;
        // Both lengths are checked before either copy, so a part that is too long leaves both
        // buffers as they were. This is also why the results of copy_out can be ignored below.
        // Each caller's buffer must hold ORVADM_NAME_BUFFER bytes.
        if (parts->node.size() >= ORVADM_NAME_BUFFER || parts->rest.size() >= ORVADM_NAME_BUFFER) return 0;
        copy_out(parts->node, node, ORVADM_NAME_BUFFER);
        copy_out(parts->rest, interface_name_out, ORVADM_NAME_BUFFER);
        return 1;
    });
}

int GetInterconnectID(cdb_handle_t *handle, const char *node, const char *interface_name_in) {
    if (handle == nullptr || node == nullptr || interface_name_in == nullptr) return -1;
    return orv::c_entry(-1, [&] {
        // A node that is not found does not end the call here: its number goes on as -1, and what
        // interconnect_id makes of it is returned unchanged.
        return orv::private_nc::interconnect_id(handle, orv::config::node_id(handle, node).value_or(-1),
                                                interface_name_in);
    });
}

int GetInterconnectStatus(const char *node, int interconnect, char *status) {
    return orv::c_entry(0, [&] {
        if (node == nullptr || status == nullptr) return 0;
        std::optional<std::string> text = orv::private_nc::interconnect_status(node, interconnect);
        if (!text) return 0;
        // A status too long for ORVADM_IC_STATUS_BUFFER bytes, its NUL included, gives 0 instead
        // of a shortened text that could be mistaken for another status.
        return copy_out(*text, status, ORVADM_IC_STATUS_BUFFER) ? 1 : 0;
    });
}

int orvadm_get_private_nc_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        std::optional<orv::net::NodePart> parts = interface_name(name);
        // An empty parts covers a null name too, so only the state pointer needs a null test of
        // its own.
        if (!parts || state == nullptr) return 0;
        std::optional<orv::net::StateAnswer> answer = orv::private_nc::state(*parts);
        if (!answer) return 0;
        return orv::make_state(state, answer->code, answer->text);
    });
}

int orvadm_get_private_nc_props(int, const char *name, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        std::optional<orv::net::NodePart> parts = interface_name(name);
        if (!parts) return 0;
        std::optional<std::string> phost = orv::private_nc::address(*parts);
        // Without an address the call fails; it does not send an empty property, so a 1 always
        // comes with a value that the core found.
        if (!phost) return 0;
        orv::PropList list;
        if (!list.add(ORVADM_PROP_PRIVATE_IP, *phost)) return 0;
        return list.hand_over(props);
    });
}

// The empty list says that a controller has no child types, in line with the children query below,
// which answers nothing.
int orvadm_get_private_nc_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {});
}
int orvadm_get_private_nc_children(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_private_nc_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_private_nc_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_private_nc_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_private_nc_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

}  // extern "C"
