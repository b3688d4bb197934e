// The parallel database service's core (type 4): the parallel database
// product of the cluster, named by the "cluster.pdbapps" mask. Its children
// are its replicas, one per configured node.
#pragma once

#include <optional>
#include <vector>

#include "util/answers.hpp"

namespace orv::parallel_svc {

// The replicas "<host>.<kind>" (type 15), labelled "<kind> on <host>", for
// the first cmm.nodes node numbers, in node-number order. Nothing when the
// configuration file cannot be read, the mask names no parallel database,
// or the mask or the node count is missing.
std::optional<std::vector<Rsrc>> children();

}  // namespace orv::parallel_svc
