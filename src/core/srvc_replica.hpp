// The parallel database replica's core (type 15): a replica on one node,
// named host.kind. Its state is what the kind's check command says when run
// on the node through the remote shell; a node that is not a cluster member
// is not asked.
#pragma once

#include <optional>
#include <string_view>

#include "core/net_parse.hpp"

namespace orv::srvc_replica {

// The replica's state: "Up" (1) or "Down" (2) from the first line of the
// check's output that decides, else code 6 without text (also for a node
// that is not a cluster member). Nothing when the name is no host.kind.
std::optional<net::StateAnswer> state(std::string_view name);

}  // namespace orv::srvc_replica
