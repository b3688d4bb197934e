// The node status commands and the adapter monitor's groups: the lines of
// the node status command, whether the cluster framework answers, the
// state codes of nodes, and the adapter monitor's list report.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/cdb_ref.hpp"

namespace orv::cnode {

// ---- Node status command output -------------------------------------------

// Reads the node status command's output, line by line, for the membership
// of each of a set of nodes, as one reading for one node would give it:
// "membership: unknown" makes it 2 for the local node and 6 for another; any other line beginning "membership" lists up
// to four member ids after "membership:" and makes it 1 when one of them is the node's id. A 1 is never taken back by a
// later list; a later unknown line overrides.
class Membership {
public:
    // Reads for the nodes with these ids; any other id is not a member.
    explicit Membership(std::vector<int> ids);
    void feed(std::string_view line);
    // The membership of node id (one of the ids read for), local_node true
    // for this node.
    int status(int id, bool local_node) const;

private:
    std::vector<int> ids_;      // sorted, each once
    std::vector<bool> listed_;  // listed since the last unknown line
    bool unknown_ = false;      // an unknown line was read
};

// The same for one node.
class MembershipScan {
public:
    MembershipScan(bool local_node, int node_id) : local_(local_node), id_(node_id), membership_({node_id}) {}
    void feed(std::string_view line) { membership_.feed(line); }
    int status() const { return membership_.status(id_, local_); }

private:
    bool local_;
    int id_;
    Membership membership_;
};

// One run of the node status command on this node, read for the nodes with
// these ids, with this node's name. Nothing when the name cannot be read,
// or the command is not there or cannot be started.
struct MembershipReading {
    std::string local;
    Membership membership;
};
// also, when set, is handed every line of the output as well.
using OutputLines = std::function<void(std::string_view)>;
std::optional<MembershipReading> read_membership(std::vector<int> ids, const OutputLines &also = {});

// The membership of the node with this name and id (GetNodeStatus): 1
// member, 2 not a member, 6 unknown, from one run of the node status
// command here, as Membership reads it. Nothing when it cannot run.
std::optional<int> membership(const std::string &node, int id);

// True when the local cluster framework answers (GetClusterNodeState): the
// node status command ends within 3 seconds with status 0.
bool framework_responds();

// The node provider's state code of a membership: 1 member, 2 not a
// member, 6 unknown.
int membership_state(int membership);

// The member ids of a membership list line, as "membership: %d %d %d %d"
// reads them: at most four, stopping at the first text that is no number.
// Read wide, so that a number beyond int equals no node id instead of
// wrapping onto one. Nothing when the line is not a membership list (or is the unknown form).
std::optional<std::vector<long long>> membership_ids(std::string_view line);

// ---- Adapter monitor list report ------------------------------------------

// The adapter failover group that one line of "afgstat -l" names: its first
// word, up to the first blank, tab, line end or NUL. Empty when the line names no
// group (the word "bkggrp", or a line that starts with a blank).
std::string_view afg_group_of(std::string_view line);

// ---- Node states ------------------------------------------------------------

// The node's state code from the node provider (1 member, 2 not a member,
// 6 unknown), or nothing when the state query fails.
std::optional<int> state_code(const std::string &node);

// The state codes of the nodes one query asks about, each the code that
// state_code answers: the configuration is read and the node status command
// run once, at the first question that needs them, for every node. Nothing
// outlives the object, which lives for one query.
class NodeStates {
public:
    // also: see read_membership (for a query that reads more of the same
    // output).
    explicit NodeStates(OutputLines also = {}) : also_(std::move(also)) {}
    std::optional<int> state_code(const std::string &node);

private:
    OutputLines also_;
    bool configured_ = false;
    std::vector<NodeHost> hosts_;  // under cluster.number.nodes; empty when it cannot be read
    bool read_ = false;
    std::optional<MembershipReading> reading_;
};

// The node's adapter failover groups, in the order of the monitor's report;
// nothing when the monitor cannot be run, or when it names more than 1024
// groups (a flood of output: read to its end but not held). No limit on
// the size of the groups' names beyond the line length.
std::optional<std::vector<std::string>> afg_groups(const std::string &node);

}  // namespace orv::cnode
