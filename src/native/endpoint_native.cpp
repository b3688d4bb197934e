// The exports of the SCI switch port provider (type 14), a port named
// switch.port, and GetPortStatus and GetPortInfo: each asks the port's core
// (core/endpoint.hpp) and turns its value into the C answer. Its state says
// whether a cluster node reports a working link on the port, and its one
// property names the host attached to it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/endpoint.hpp"
#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/network.h"
#include "orvadm/providers.h"
#include "util/answers.hpp"

namespace {

using orv::net::PortId;

constexpr const char *kOperational = "SCI port operational";
constexpr const char *kStatusUnknown = "SCI port status unknown";

std::optional<PortId> endpoint(const char *name) {
    if (name == nullptr) return std::nullopt;
    return orv::net::parse_endpoint_name(name);
}

}  // namespace

extern "C" {

int GetPortStatus(int switch_id, int port_id, orvadm_state_t *state) {
    return orv::c_entry(0, [&] {
        if (state == nullptr) return 0;
        std::optional<bool> up = orv::endpoint::link_up(PortId{switch_id, port_id});
        if (!up) return 0;
        if (*up) {
            char *text = orv::c_copy(kOperational);
            if (text == nullptr) return 0;
            std::free(state->text);
            state->code = ORVADM_STATE_UP;
            state->text = text;
        }
        return 1;
    });
}

int GetPortInfo(int switch_id, int port_id, char *buffer) {
    return orv::c_entry(0, [&] {
        if (buffer == nullptr) return 0;
        orv::endpoint::AttachedHost found = orv::endpoint::attached_host(PortId{switch_id, port_id});
        if (!found.read) return 0;
        if (found.host) {
            std::size_t n = std::min(found.host->size(), std::size_t{ORVADM_NAME_BUFFER - 1});
            std::memcpy(buffer, found.host->data(), n);
            buffer[n] = '\0';
        }
        return 1;
    });
}

int orvadm_get_endpoint_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        std::optional<PortId> port = endpoint(name);
        if (!port) return 0;
        // A port that cannot be asked about stays unknown.
        const bool up = orv::endpoint::link_up(*port).value_or(false);
        return orv::make_state(state, up ? ORVADM_STATE_UP : ORVADM_STATE_UNKNOWN, up ? kOperational : kStatusUnknown);
    });
}

int orvadm_get_endpoint_props(int, const char *name, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        std::optional<PortId> port = endpoint(name);
        if (!port) return 0;
        // A host that is not found is an empty value.
        std::optional<std::string> host = orv::endpoint::attached_host(*port).host;
        orv::PropList list;
        if (!list.add(ORVADM_PROP_PORT_HOST, host.value_or(""))) return 0;
        return list.hand_over(props);
    });
}

int orvadm_get_endpoint_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {});
}
int orvadm_get_endpoint_children(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_endpoint_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_endpoint_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_endpoint_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_endpoint_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

}  // extern "C"
