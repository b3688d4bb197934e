// The SCI switch port's core (type 14), a port named switch.port. Whether a
// cluster node reports a working link on the port, and which host is
// attached to it; both come from the SCI status command, run on this node
// and, through the remote shell, on the other cluster members.
#pragma once

#include <optional>
#include <string>

#include "core/net_parse.hpp"

namespace orv::endpoint {

// Whether a node reports the port's link up: the status command's long
// report, on each node of the configuration in turn, until one reports a
// line for the port (false when none does). This node runs it itself when
// the command is there; another node only when it is a cluster member,
// through the remote shell on its HA host address; the membership of every
// node is read once for the whole search. Nothing when the local name or
// the configuration cannot be read.
std::optional<bool> link_up(net::PortId port);

// The host attached to a port: this node when its own ports include it,
// else the host that the plain report names for the port under its switch.
struct AttachedHost {
    bool read;                        // false: the status command is not there or cannot be run
    std::optional<std::string> host;  // nothing when no host is found
};
AttachedHost attached_host(net::PortId port);

}  // namespace orv::endpoint
