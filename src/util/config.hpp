// The cluster's configuration as C++ values: the work of the functions of
// orvadm/config.h, which wrap these and make C strings only at their edge.
//
//     std::optional<int> id = orv::config::node_id(orv::Cdb::cluster(), "node1");
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/cdb_ref.hpp"

namespace orv::config {

// The number of the node named name (GetNodeID): its position among
// "cluster.node.<n>.hostname" for n below cluster.number.nodes, counted from
// 0 and stopping at the first number without a host name. Nothing for a
// closed or empty handle, a file without a node count, or a name no node has.
std::optional<int> node_id(cdb_handle_t *handle, std::string_view name);
inline std::optional<int> node_id(const Cdb &cdb, std::string_view name) { return node_id(cdb.get(), name); }

}  // namespace orv::config
