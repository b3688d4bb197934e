// The names and status lines of the network, interconnect and parallel
// database providers, taken apart without any I/O, so that each rule can be
// tested on its own and each provider stays a short sequence of steps.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::net {

// Resource names are handled in 1024-byte work buffers: a longer name is
// refused rather than cut, so a query never acts on part of a name.
inline constexpr std::size_t kNameMax = 1023;

// Status text of an interconnect as kept from the node status command.
inline constexpr std::size_t kInterconnectStatusMax = 49;

// Room for the ports of one SCI switch in the agent's configuration file.
inline constexpr std::size_t kMaxSwitchPorts = 30;

// A state answer before it becomes a record.
struct StateAnswer {
    int code;
    const char *text;  // null: the record has no text
    bool operator==(const StateAnswer &) const = default;
};

// The text without one trailing newline.
std::string_view cut_line_end(std::string_view line);

// A per-node name split at its first '.': node (host name) and the rest
// (group, interface, database kind, ...). Nothing when there is no '.' or
// the name does not fit the work buffer.
struct NodePart {
    std::string node;
    std::string rest;
};
std::optional<NodePart> split_node_name(std::string_view name);

// An adapter name node.group.adapter, split at its first and at its last
// '.'; the group between them may hold further dots. Nothing when there is
// no '.' after the node part.
struct AdapterName {
    std::string node;
    std::string group;
    std::string adapter;
};
std::optional<AdapterName> split_adapter_name(std::string_view name);

// ---- Adapter failover groups ---------------------------------------------

// Line 1 of the monitor's group report (line end already cut).
StateAnswer group_status(std::string_view status_word);

// The adapters that a line of /etc/afgconfig gives for the group: the text
// after the first space split at each single space (empty names kept).
// Nothing when the line is not that group's line or has no space.
std::optional<std::vector<std::string>> afgconfig_adapters(std::string_view line, std::string_view group);

// ---- Private interconnects -----------------------------------------------

// The status text of interconnect i on one line of the node status command:
// the second ':'-separated field when the first is "interconnect<i>", kept
// with its blanks and line end and cut to kInterconnectStatusMax bytes.
std::optional<std::string> interconnect_status(std::string_view line, int i);

// The state of a private interconnect from its status text.
StateAnswer interconnect_state(std::string_view status_text);

// ---- SCI switches and ports ----------------------------------------------

// "0" and "1" are the two switches.
bool valid_switch_name(std::string_view name);

// The port that a line of /etc/vlk.config names for the switch: seventh
// blank-separated field, converted as atoi does, when the sixth equals the
// switch name. Nothing for other lines and numbers out of range.
std::optional<int> vlk_config_port(std::string_view line, std::string_view switch_name);

// An endpoint name: switch and port, two decimal numbers joined by '.'.
struct PortId {
    int switch_id;
    int port_id;
};
std::optional<PortId> parse_endpoint_name(std::string_view name);

// A line of the long report cut to fields 4, 5 and 7, checked against the
// port: nothing when it is not the port's line, else whether its link is up.
std::optional<bool> port_link_line(std::string_view line, PortId port);

// A line of the long report cut to fields 4 and 5: one of the local node's
// own ports, exactly this one (port 1 is not port 12).
bool own_port_line(std::string_view line, PortId port);

// Reads field 1 of the plain report line by line and finds the host
// attached to a port: the port lines that follow the switch's header, up to
// the next switch's header.
class PortHostScan {
public:
    explicit PortHostScan(PortId port) : port_(port) {}
    void feed(std::string_view line);
    const std::optional<std::string> &host() const { return host_; }

private:
    PortId port_;
    bool in_switch_ = false;
    std::optional<std::string> host_;
};

// ---- Parallel database ---------------------------------------------------

// The database kind of the "cluster.pdbapps" mask: "OPS", "Sybase",
// "Informix" or none.
const char *pdb_kind(int mask);

// The check command of a kind (the text after the first '.' of a replica
// name), as a fixed path, and its arguments.
const char *pdb_check_command(std::string_view kind);

// A line of a check command's output: 1 (up), 2 (down) or nothing.
std::optional<int> pdb_verdict(std::string_view line);

}  // namespace orv::net
