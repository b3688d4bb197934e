// The lookups of the SCI port rules: the port of an adapter or of a host on
// a switch, read from the lines of the SCI status command, and the host name
// of a node id.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orv::event {

// The lookups of the SCI port rules. The defaults run the SCI status
// command; the fuzz target puts its own output behind the same parsers.
struct PortLookup {
    std::function<std::optional<std::string>(std::string_view adapter)> by_adapter;
    std::function<std::optional<std::string>(std::string_view switch_id, std::string_view node_id)> by_node;
};
const PortLookup &default_port_lookup();

// Reads the lines of the SCI status command, fields 1, 4 and 5, for the port
// of one adapter: the first line with a ':'-separated part " sci #<adapter>"
// in field 1, a later field beginning " switch_id# " and a field after that
// beginning " port_id# " gives "<switch>.<port>".
class AdapterPortScan {
public:
    explicit AdapterPortScan(std::string_view adapter);
    void feed(std::string_view line);
    const std::optional<std::string> &result() const { return result_; }

private:
    std::string part_;
    std::optional<std::string> result_;
};

// Reads the lines of the SCI status command, field 1, for the port of one
// switch that a host is attached to: after the header
// "vlk: Switch_id# <switch>:" and before the next switch header, the first
// line "vlk: port_id# <port>: host_name = <host>" of that host gives
// "<switch>.<port>".
class SwitchPortScan {
public:
    SwitchPortScan(std::string_view switch_id, std::string_view host);
    void feed(std::string_view line);
    const std::optional<std::string> &result() const { return result_; }

private:
    std::string header_;
    std::string host_;
    std::string switch_;
    bool in_switch_ = false;
    std::optional<std::string> result_;
};

std::optional<std::string> port_of_adapter(std::string_view adapter);
std::optional<std::string> port_of_node(std::string_view switch_id, std::string_view node_id);
std::optional<std::string> node_name(std::string_view node_id);

}  // namespace orv::event
