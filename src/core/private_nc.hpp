// The private network controller's core (type 12): one private interconnect
// interface of a node, named node.interface. Its state is the
// interconnect's status as the node status command on that node reports it,
// asked only of a cluster member; its one property is the interface's
// private host address.
#pragma once

#include <optional>
#include <string>

#include "core/net_parse.hpp"
#include "orvadm/cdb.h"

namespace orv::private_nc {

// The position of the interface among the node's interfaces (node number
// node_id), or -1.
int interconnect_id(cdb_handle_t *cdb, int node_id, const std::string &interface_name);

// The status text of interconnect 0 or 1 of the node: the last line of the
// node status command on that node that names it (empty when none does).
// The command runs here for this node, and through the remote shell on the
// node's HA host address for another. Nothing when it cannot run.
std::optional<std::string> interconnect_status(const std::string &node, int i);

// The state of the interface: "Unknown" (code 6) while its node is not a
// cluster member, else the state of its interconnect's status text. Nothing
// when the configuration cannot be read, the interface is not one of the
// node's, or the status cannot be read.
std::optional<net::StateAnswer> state(const net::NodePart &name);

// The interface's private host address; nothing when the configuration
// cannot be read, the interface is not one of the node's or has no address.
std::optional<std::string> address(const net::NodePart &name);

}  // namespace orv::private_nc
