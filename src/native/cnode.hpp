// The cluster node provider's knowledge, for the providers that need it:
// the lines of the node status command, the adapter monitor's list report,
// whether a node is this node or a member, and by which address another
// node is reached.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::cnode {

// ---- Node status command output -------------------------------------------

// Reads the node status command's output, line by line, for the membership
// of one node: "membership: unknown" makes it 2 for the local node and 6 for
// another; any other line beginning "membership" lists up to four member
// ids after "membership:" and makes it 1 when one of them is the node's id.
// A 1 is never taken back by a later list; a later unknown line overrides.
class MembershipScan {
public:
    MembershipScan(bool local_node, int node_id) : local_(local_node), id_(node_id) {}
    void feed(std::string_view line);
    int status() const { return status_; }

private:
    bool local_;
    int id_;
    int status_ = 2;
};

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

// ---- Logical host node lists ----------------------------------------------

// True when node is one of the ','-separated names of the list, compared
// exactly: node1 is not in node10,node2.
bool in_node_list(std::string_view list, std::string_view node);

// The first two fields of a configuration database row split at ':' as a
// tokenizer does (empty fields skipped); nothing when there are fewer.
std::optional<std::pair<std::string_view, std::string_view>> first_two_tokens(std::string_view row);

// ---- Queries for other providers ------------------------------------------

// This node's name (GetLocalNodeName), or nothing.
std::optional<std::string> local_node_name();

// The node's state code from the node provider (1 member, 2 not a member,
// 6 unknown), or nothing when the state query fails.
std::optional<int> state_code(const std::string &node);

// The node's HA host address (property 37), or nothing.
std::optional<std::string> hahost(const std::string &node);

// The node's adapter failover groups, in the order of the monitor's report;
// nothing when the monitor cannot be run, or when it names more than 1024
// groups (a flood of output: read to its end but not held). No limit on
// the size of the groups' names beyond the line length.
std::optional<std::vector<std::string>> afg_groups(const std::string &node);

}  // namespace orv::cnode
