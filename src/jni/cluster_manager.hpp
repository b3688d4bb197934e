// The wait of the cluster manager entry for this node to join the cluster,
// in steps that can be proved one by one.
#pragma once

#include <functional>

namespace orv::cluster_manager {

// The pause between two attempts, in seconds. Fixed: the entry re-checks
// once a minute, as the management server expects.
inline constexpr unsigned kRecheckSeconds = 60;

// One attempt: the cluster name and configuration file are read afresh,
// this node must be configured ("cluster.node.%d.hostname"), the local
// cluster framework must answer, and the node status command must list
// this node as a member. True when the node has joined.
bool has_joined();

// Repeats the attempt until it succeeds, pausing kRecheckSeconds after
// each attempt that fails. The pause is a parameter so that the loop itself
// can be proved without waiting; the entry passes a real sleep.
void wait_until_joined(const std::function<bool()> &attempt, const std::function<void(unsigned)> &pause);

// Sleeps the whole number of seconds, also when signals interrupt it.
void sleep_seconds(unsigned seconds);

}  // namespace orv::cluster_manager
