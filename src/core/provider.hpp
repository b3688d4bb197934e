// What the providers share beyond the C boundary: the answers that describe
// a resource's children, the names and labels of per-node resources, the
// nodes of the cluster configuration file, and reading the first lines of a
// status command. The cluster volume manager, the logical hosts, the
// data services and the network providers use it alike.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cnode.hpp"
#include "orvadm/records.h"
#include "platform/runner.hpp"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"

namespace orv::provider {

// ---- Child answers --------------------------------------------------------

// A child-type answer: the count and the types, in order. 0 when count is
// null, or types is null and there are types to give.
int child_types(int *count, int *types, std::initializer_list<int> list) noexcept;

// A child name "<parent>.<part>" (a per-node resource, a port of a switch,
// an adapter of a group), and the label "<part> on <host>" of a per-node
// resource (a replica, a volume manager access).
std::string dotted_name(std::string_view parent, std::string_view part);
std::string per_node_label(std::string_view part, std::string_view host);

// The label of an is-child answer: a copy of the text in *label; 0 when
// memory runs out.
int child_label(char **label, std::string_view text);

// The is-child answer about a per-node child "<node>.<rest>" (split at its
// first '.', as the network names are): when child_type is `wanted` and the
// name splits, *label is label_of(node, rest) and the answer 1 (0 when
// memory runs out); else no label and 0.
using PerNodeLabel = std::string (*)(std::string_view node, std::string_view rest);
int per_node_child(int child_type, int wanted, const char *child_name, char **label, PerNodeLabel label_of);

// ---- Configured nodes -------------------------------------------------------

// The node count "cmm.nodes" of the cluster configuration file; nothing
// when the key is missing.
std::optional<int> cmm_nodes(const Cdb &cdb);

// The children of a cluster-wide resource that has one on each configured
// node (of the first count node numbers): type, name "<host>.<part>", label
// "<part> on <host>", in node-number order.
std::vector<Rsrc> per_node_children(const Cdb &cdb, int count, int type, std::string_view part);

// The HA host address of a node that is a cluster member (state code 1 of
// the node provider, from the states the query reads once); nothing for a
// node that is not, or whose address cannot be read. Commands for another
// node go through the remote shell only to an address found this way.
std::optional<std::string> member_hahost(cnode::NodeStates &states, const std::string &node);

// ---- Status commands --------------------------------------------------------

// The first lines of a command's output (up to `keep`, each with its line
// end), with the whole output read and the command waited for.
struct FirstLines {
    CommandResult result;
    std::vector<std::string> lines;
};
FirstLines run_first_lines(const std::string &line, std::size_t keep);

// Whether a fixed path resolves to a file the process may execute.
bool executable(const char *fixed_path);

}  // namespace orv::provider
