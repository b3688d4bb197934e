// The cluster node provider's knowledge, for the providers that need it:
// whether a node is this node or a member (node_status.hpp: the node status
// commands and the adapter groups), the node lists of logical hosts, and by
// which address another node is reached.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/node_status.hpp"

namespace orv::cnode {

// ---- Logical host node lists ----------------------------------------------

// True when node is one of the ','-separated names of the list, compared
// exactly: node1 is not in node10,node2.
bool in_node_list(std::string_view list, std::string_view node);

// The first two fields of a configuration database row split at ':' as a
// tokenizer does (empty fields skipped); nothing when there are fewer.
std::optional<std::pair<std::string_view, std::string_view>> first_two_tokens(std::string_view row);

// ---- Queries for other providers ------------------------------------------

// This node's name, the node name uname reports (GetLocalNodeName wraps
// it), or nothing when uname fails.
std::optional<std::string> local_node_name();

// The node's HA host address (property 37), or nothing.
std::optional<std::string> hahost(const std::string &node);

}  // namespace orv::cnode
