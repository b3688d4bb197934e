// The SCI port rules' lookups: the port of an adapter or of a host on a
// switch, read from the output of the SCI status command, and the host name
// of a node id from the cluster configuration.
//
// Nothing of a message reaches a command line: the status command is run
// with a fixed line and its output compared with the message's values.
#include "event/port_scans.hpp"

#include <charconv>
#include <string>

#include "platform/paths.hpp"
#include "platform/runner.hpp"
#include "util/cdb_ref.hpp"
#include "util/command_lines.hpp"

namespace orv::event {

namespace {

std::string_view without_line_end(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kSciPart = " sci #";
constexpr std::string_view kSwitchField = " switch_id# ";
constexpr std::string_view kPortField = " port_id# ";
constexpr std::string_view kSwitchHeader = "vlk: Switch_id# ";
constexpr std::string_view kPortLine = "vlk: port_id# ";
constexpr std::string_view kHostName = "host_name";

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void skip_space(std::string_view &s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
}

// Reads "vlk: port_id# %d: host_name = %s" as scanf would: the number, then
// the host name (a run of non-space characters). White space in the format
// matches any amount of white space.
bool read_port_line(std::string_view line, int &port, std::string_view &host) {
    if (!starts_with(line, kPortLine)) return false;
    std::string_view s = line.substr(kPortLine.size());
    skip_space(s);
    const char *first = s.data();
    if (!s.empty() && s.front() == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), port);
    if (ec != std::errc()) return false;
    s.remove_prefix(static_cast<std::size_t>(ptr - s.data()));
    if (s.empty() || s.front() != ':') return false;
    s.remove_prefix(1);
    skip_space(s);
    if (!starts_with(s, kHostName)) return false;
    s.remove_prefix(kHostName.size());
    skip_space(s);
    if (s.empty() || s.front() != '=') return false;
    s.remove_prefix(1);
    skip_space(s);
    std::size_t n = 0;
    while (n < s.size() && !is_space(s[n])) ++n;
    if (n == 0) return false;
    host = s.substr(0, n);
    return true;
}

}  // namespace

AdapterPortScan::AdapterPortScan(std::string_view adapter) : part_(std::string(kSciPart) + std::string(adapter)) {}

void AdapterPortScan::feed(std::string_view line) {
    if (result_) return;
    line = without_line_end(line);
    std::size_t semi = line.find(';');
    std::string_view first = line.substr(0, semi);
    bool named = false;
    for (std::size_t start = 0; !named;) {
        std::size_t colon = first.find(':', start);
        named = first.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start) == part_;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (!named || semi == std::string_view::npos) return;
    std::optional<std::string_view> sw;
    for (std::size_t start = semi + 1; start <= line.size();) {
        std::size_t next = line.find(';', start);
        std::string_view field = line.substr(start,
                                             next == std::string_view::npos ? std::string_view::npos : next - start);
        if (!sw) {
            if (starts_with(field, kSwitchField)) sw = field.substr(kSwitchField.size());
        } else if (starts_with(field, kPortField)) {
            result_ = std::string(*sw) + "." + std::string(field.substr(kPortField.size()));
            return;
        }
        if (next == std::string_view::npos) break;
        start = next + 1;
    }
}

SwitchPortScan::SwitchPortScan(std::string_view switch_id, std::string_view host)
    : header_(std::string(kSwitchHeader) + std::string(switch_id) + ":"), host_(host), switch_(switch_id) {}

void SwitchPortScan::feed(std::string_view line) {
    if (result_) return;
    line = without_line_end(line);
    if (starts_with(line, kSwitchHeader)) {
        // Port lines belong to the switch whose header they follow.
        in_switch_ = starts_with(line, header_);
        return;
    }
    int port = 0;
    std::string_view host;
    if (in_switch_ && read_port_line(line, port, host) && host == host_) result_ = switch_ + "." + std::to_string(port);
}

std::optional<std::string> node_name(std::string_view node_id) {
    // Node ids are node numbers: "cluster.node.<id>.hostname" exists only
    // for a decimal number written without a sign or leading zeros.
    int node = 0;
    auto [ptr, ec] = std::from_chars(node_id.data(), node_id.data() + node_id.size(), node);
    if (node_id.empty() || ec != std::errc() || ptr != node_id.data() + node_id.size() || node < 0 ||
        (node_id.size() > 1 && node_id[0] == '0'))
        return std::nullopt;
    Cdb cdb = Cdb::cluster();
    if (!cdb) return std::nullopt;
    return cdb.value(node_hostname_key(node));
}

std::optional<std::string> port_of_adapter(std::string_view adapter) {
    AdapterPortScan scan(adapter);
    orv::run_field_lines(orv::sci::adapter_ports_line(), orv::sci::adapter_ports_fields(), orv::kDefaultLineMax,
                         [&](std::string_view l) { scan.feed(l); });
    return scan.result();
}

std::optional<std::string> port_of_node(std::string_view switch_id, std::string_view node_id) {
    std::optional<std::string> host = node_name(node_id);
    if (!host) return std::nullopt;
    SwitchPortScan scan(switch_id, *host);
    orv::run_field_lines(orv::sci::port_hosts_line(), orv::sci::port_hosts_fields(), orv::kDefaultLineMax,
                         [&](std::string_view l) { scan.feed(l); });
    return scan.result();
}

const PortLookup &default_port_lookup() {
    static const PortLookup lookup{port_of_adapter, port_of_node};
    return lookup;
}

}  // namespace orv::event
