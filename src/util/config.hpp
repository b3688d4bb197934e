// The cluster's configuration as C++ values: the work of the functions of
// orvadm/config.h, which wrap these and make C strings only at their edge.
//
//     std::optional<int> id = orv::config::node_id(orv::Cdb::cluster(), "node1");
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/c_memory.hpp"
#include "util/cdb_ref.hpp"

namespace orv::config {

// The local cluster's name: the first line of the cluster name file, at
// most 79 bytes of it, without its newline. Nothing when the file cannot be
// read or has no line.
std::optional<std::string> local_cluster_name();

// The path of the cluster configuration file, <cluster name>.cdb in the
// configuration directory under the root; nothing without a cluster name,
// or for a name that could lead the path out of that directory.
std::optional<std::string> cluster_cdb_path();

// The first row of key whose field n (counted from 1, as ccd_field counts)
// equals match (get_ccd_row), the handle then positioned just after it;
// null when no row does or the handle is not open.
CStr ccd_row(cdb_handle_t *handle, std::string_view key, std::string_view match, int n);

// A ','-separated list as a reader wants it: a blank after every ','.
std::string gui_readable_list(std::string_view list);

// The number of the node named name (GetNodeID): its position among
// "cluster.node.<n>.hostname" for n below cluster.number.nodes, counted from
// 0 and stopping at the first number without a host name. Nothing for a
// closed or empty handle, a file without a node count, or a name no node has.
std::optional<int> node_id(cdb_handle_t *handle, std::string_view name);
inline std::optional<int> node_id(const Cdb &cdb, std::string_view name) { return node_id(cdb.get(), name); }

}  // namespace orv::config
