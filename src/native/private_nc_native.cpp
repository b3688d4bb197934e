// The private network controller provider's module.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "kit/c_entry.hpp"
#include "core/provider.hpp"
#include "core/cnode.hpp"
#include "core/net_parse.hpp"
#include "orvadm/config.h"
#include "orvadm/network.h"
#include "orvadm/providers.h"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/command_lines.hpp"
#include "util/config.hpp"
#include "platform/paths.hpp"
#include "kit/numbers.hpp"

// ---------------------------------------------------------------------------
// Node numbers: a host name's position among "cluster.node.%d.hostname".
// ---------------------------------------------------------------------------

// GetNodeID is shared but lives here, with the interconnect numbers that build on it; the work is config::node_id.
extern "C" int GetNodeID(cdb_handle_t *handle, const char *hostname) {
    return orv::c_entry(-1, [&] {
        if (hostname == nullptr) return -1;
        return orv::config::node_id(handle, hostname).value_or(-1);
    });
}

// ---------------------------------------------------------------------------
// Private network controllers (type 12): one private interconnect interface
// of a node, named node.interface. Its state is the interconnect's status as
// the node status command on that node reports it, asked only of a cluster
// member; its one property is the interface's private host address.
// ---------------------------------------------------------------------------

namespace {

// The position of the interface among the node's interfaces, or -1.
int interconnect_id(cdb_handle_t *cdb, int node_id, const std::string &interface_name) {
    if (node_id < 0) return -1;
    std::optional<std::string> count = orv::cdb_value(cdb, orv::keys::kNumberNets);
    if (!count) return -1;
    int nets = orv::atoi_clamped(*count);
    for (int i = 0; i < nets; ++i) {
        std::optional<std::string> value = orv::cdb_value(cdb, orv::node_key(node_id, "if", i));
        if (!value) return -1;
        if (*value == interface_name) return i;
    }
    return -1;
}

// The status text of interconnect 0 or 1 of the node: the last line of the
// node status command on that node that names it (empty when none does).
// The command runs here for this node, and through the remote shell on the
// node's HA host address for another. Nothing when it cannot run.
std::optional<std::string> interconnect_status(const std::string &node, int i) {
    if (i != 0 && i != 1) return std::nullopt;
    std::optional<std::string> local = orv::cnode::local_node_name();
    if (!local) return std::nullopt;
    std::string line;
    std::optional<std::string> hahost;  // the host reached through rsh, none for this node
    if (node == *local) {
        if (!orv::provider::executable(orv::paths::kMembview)) return std::nullopt;
        line = orv::cmdline::membview_line();
    } else {
        hahost = orv::cnode::hahost(node);
        if (!hahost) return std::nullopt;
        line = orv::cmdline::membview_remote_line(*hahost);
    }
    std::string status;
    auto take = [&](std::string_view l) {
        if (std::optional<std::string> text = orv::net::interconnect_status(l, i)) status = std::move(*text);
    };
    orv::CommandResult run = hahost ? orv::run_lines(line, orv::kDefaultLineMax, take, orv::Remote{*hahost})
                                    : orv::run_lines(line, orv::kDefaultLineMax, take);
    if (!run.started) return std::nullopt;
    return status;
}

bool copy_out(std::string_view text, char *buffer, std::size_t size) {
    if (text.size() >= size) return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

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
        if (parts->node.size() >= ORVADM_NAME_BUFFER || parts->rest.size() >= ORVADM_NAME_BUFFER) return 0;
        copy_out(parts->node, node, ORVADM_NAME_BUFFER);
        copy_out(parts->rest, interface_name_out, ORVADM_NAME_BUFFER);
        return 1;
    });
}

int GetInterconnectID(cdb_handle_t *handle, const char *node, const char *interface_name_in) {
    if (handle == nullptr || node == nullptr || interface_name_in == nullptr) return -1;
    return orv::c_entry(-1, [&] {
        return interconnect_id(handle, orv::config::node_id(handle, node).value_or(-1), interface_name_in);
    });
}

int GetInterconnectStatus(const char *node, int interconnect, char *status) {
    return orv::c_entry(0, [&] {
        if (node == nullptr || status == nullptr) return 0;
        std::optional<std::string> text = interconnect_status(node, interconnect);
        if (!text) return 0;
        return copy_out(*text, status, ORVADM_IC_STATUS_BUFFER) ? 1 : 0;
    });
}

int orvadm_get_private_nc_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        std::optional<orv::net::NodePart> parts = interface_name(name);
        if (!parts || state == nullptr) return 0;
        int i = -1;
        {
            orv::Cdb cdb = orv::Cdb::cluster();
            if (!cdb) return 0;
            i = interconnect_id(cdb.get(), orv::config::node_id(cdb, parts->node).value_or(-1), parts->rest);
        }
        if (i < 0) return 0;
        // This node's membership and its interconnect's status come from one
        // reading of the node status command here; another node's status is
        // read after its membership, on that node.
        std::optional<std::string> local = orv::cnode::local_node_name();
        const bool here = local && parts->node == *local && (i == 0 || i == 1);
        std::string here_text;
        orv::cnode::NodeStates states;
        if (here) {
            states = orv::cnode::NodeStates([&](std::string_view l) {
                if (std::optional<std::string> t = orv::net::interconnect_status(l, i)) here_text = std::move(*t);
            });
        }
        std::optional<int> node = states.state_code(parts->node);
        if (!node || *node != ORVADM_STATE_UP) return orv::make_state(state, ORVADM_STATE_UNKNOWN, "Unknown");
        std::optional<std::string> text = here ? std::optional<std::string>(here_text) : interconnect_status(parts->node, i);
        if (!text) return 0;
        orv::net::StateAnswer answer = orv::net::interconnect_state(*text);
        return orv::make_state(state, answer.code, answer.text);
    });
}

int orvadm_get_private_nc_props(int, const char *name, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        std::optional<orv::net::NodePart> parts = interface_name(name);
        if (!parts) return 0;
        orv::Cdb cdb = orv::Cdb::cluster();
        if (!cdb) return 0;
        int node_id = orv::config::node_id(cdb, parts->node).value_or(-1);
        int i = interconnect_id(cdb.get(), node_id, parts->rest);
        if (node_id < 0 || i < 0) return 0;
        std::optional<std::string> phost = cdb.value(orv::node_key(node_id, "phost", i));
        if (!phost) return 0;
        orv::PropList list;
        if (!list.add(ORVADM_PROP_PRIVATE_IP, *phost)) return 0;
        return list.hand_over(props);
    });
}

int orvadm_get_private_nc_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {});
}
int orvadm_get_private_nc_children(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_private_nc_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_private_nc_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_private_nc_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_private_nc_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

}  // extern "C"
