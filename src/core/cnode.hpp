// The cluster node provider's knowledge, for the providers that need it:
// whether a node is this node or a member (node_status.hpp: the node status
// commands and the adapter groups), the node lists of logical hosts, and by
// which address another node is reached.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/node_status.hpp"
#include "util/answers.hpp"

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

// ---- The node's own answers ------------------------------------------------

// The node's state code from its membership (membership_state); nothing
// when the node is not configured or its membership cannot be read. The
// configuration file is closed before the status command runs.
std::optional<int> state(const std::string &node);

// The node's children: a public network controller "<node>.<group>" for
// each adapter group (label the group), then a private one
// "<node>.<interface>" for each of the cluster.number.nets private
// interfaces (label the interface). Nothing when the groups cannot be read,
// the node is not configured, or the count or an interface is missing.
std::optional<std::vector<Rsrc>> children(const std::string &node);

// The logical hosts whose node list (field 2 of their LOGHOST row) names the
// node, in row order, each named and labelled by the host. Nothing when the
// database cannot be read.
std::optional<std::vector<Rsrc>> poss_mastered(std::string_view node);

}  // namespace orv::cnode
