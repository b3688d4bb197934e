// A port of an SCI switch (type 14), named switch.port. Its state says
// whether a cluster node reports a working link on the port, and its one
// property names the host attached to it; both come from the SCI status
// command, run on this node and, through the remote shell, on the other
// cluster members.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/cnode.hpp"
#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/network.h"
#include "orvadm/providers.h"
#include "platform/paths.hpp"
#include "util/answers.hpp"
#include "util/command_lines.hpp"

namespace {

using orv::net::PortId;

constexpr const char *kOperational = "SCI port operational";
constexpr const char *kStatusUnknown = "SCI port status unknown";

// Whether a node reports the port's link up: the status command's long
// report, on each node of the configuration in turn, until one reports a
// line for the port. This node runs it itself when the command is there;
// another node only when it is a cluster member, through the remote shell
// on its HA host address; the membership of every node is read once for
// the whole search. False when the local name or the configuration cannot
// be read.
bool port_status(PortId port, bool &up) {
    up = false;
    std::optional<std::string> local = orv::cnode::local_node_name();
    orv::Cdb cdb = orv::Cdb::cluster();
    if (!local || !cdb) return false;
    int count = orv::provider::cmm_nodes(cdb).value_or(0);
    bool found = false;
    orv::cnode::NodeStates states;
    for (const auto &host : orv::node_hostnames(cdb.get(), count)) {
        if (found) break;
        std::string line;
        std::optional<std::string> hahost;  // the host reached through rsh, none for this node
        if (host.name == *local) {
            if (!orv::provider::executable(orv::paths::kLinkscan)) continue;
            line = orv::sci::link_status_line();
        } else {
            // An empty address names no host to reach: the node is passed
            // over as one that cannot be reached.
            hahost = orv::provider::member_hahost(states, host.name);
            if (!hahost || hahost->empty()) continue;
            line = orv::sci::link_status_line(*hahost);
        }
        auto take = [&](std::string_view l) {
            if (found) return;
            std::optional<bool> link = orv::net::port_link_line(l, port);
            if (!link) return;
            found = true;
            up = *link;
        };
        if (hahost)
            orv::run_field_lines(line, orv::sci::link_status_fields(), orv::kDefaultLineMax, take,
                                 orv::Remote{*hahost});
        else
            orv::run_field_lines(line, orv::sci::link_status_fields(), orv::kDefaultLineMax, take);
    }
    return true;
}

// The host attached to the port: this node when its own ports include it,
// else the host that the plain report names for the port under its switch.
// False when the status command is not there or cannot be run.
bool port_host(PortId port, std::optional<std::string> &host) {
    std::optional<std::string> local = orv::cnode::local_node_name();
    if (!local || !orv::provider::executable(orv::paths::kLinkscan)) return false;
    orv::CommandResult own = orv::run_field_lines(orv::sci::own_ports_line(), orv::sci::own_ports_fields(),
                                                  orv::kDefaultLineMax, [&](std::string_view l) {
                                                      if (!host && orv::net::own_port_line(l, port)) host = *local;
                                                  });
    if (!own.started) return false;
    orv::net::PortHostScan scan(port);
    orv::CommandResult plain = orv::run_field_lines(orv::sci::port_hosts_line(), orv::sci::port_hosts_fields(),
                                                    orv::kDefaultLineMax, [&](std::string_view l) {
                                                        if (!host) scan.feed(l);
                                                    });
    if (!plain.started) return false;
    if (!host) host = scan.host();
    return true;
}

std::optional<PortId> endpoint(const char *name) {
    if (name == nullptr) return std::nullopt;
    return orv::net::parse_endpoint_name(name);
}

}  // namespace

extern "C" {

int GetPortStatus(int switch_id, int port_id, orvadm_state_t *state) {
    return orv::c_entry(0, [&] {
        if (state == nullptr) return 0;
        bool up = false;
        if (!port_status(PortId{switch_id, port_id}, up)) return 0;
        if (up) {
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
        std::optional<std::string> host;
        if (!port_host(PortId{switch_id, port_id}, host)) return 0;
        if (host) {
            std::size_t n = std::min(host->size(), std::size_t{ORVADM_NAME_BUFFER - 1});
            std::memcpy(buffer, host->data(), n);
            buffer[n] = '\0';
        }
        return 1;
    });
}

int orvadm_get_endpoint_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        std::optional<PortId> port = endpoint(name);
        if (!port) return 0;
        bool up = false;
        port_status(*port, up);  // a port that cannot be asked about stays unknown
        return orv::make_state(state, up ? ORVADM_STATE_UP : ORVADM_STATE_UNKNOWN, up ? kOperational : kStatusUnknown);
    });
}

int orvadm_get_endpoint_props(int, const char *name, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        std::optional<PortId> port = endpoint(name);
        if (!port) return 0;
        std::optional<std::string> host;
        port_host(*port, host);  // a host that is not found is an empty value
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
