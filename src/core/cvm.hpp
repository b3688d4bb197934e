// The cluster volume manager's core (type 8). It runs no command: it is
// always up, and its children are the per-node access resources, one for
// each node of the cluster configuration file.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "util/answers.hpp"

namespace orv::cvm {

// The name part of the volume manager's per-node resources.
inline constexpr std::string_view kName = "CVM";

// The access resources "<host>.CVM", labelled "CVM on <host>", for the
// first cmm.nodes node numbers, in node-number order. Nothing when the
// configuration file cannot be read, or the node count is missing or not
// above 0.
std::optional<std::vector<Rsrc>> children();

}  // namespace orv::cvm
