// The SCI switch port's core: the link state and the attached host of a
// port, from the SCI status command on the cluster's nodes.
#include "core/endpoint.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/cnode.hpp"
#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "platform/paths.hpp"
#include "platform/runner.hpp"
#include "util/cdb_ref.hpp"
#include "util/command_lines.hpp"

namespace orv::endpoint {

std::optional<bool> link_up(net::PortId port) {
    bool up = false;
    std::optional<std::string> local = cnode::local_node_name();
    Cdb cdb = Cdb::cluster();
    if (!local || !cdb) return std::nullopt;
    // A missing node count becomes 0 instead of failing the query.
    int count = provider::cmm_nodes(cdb).value_or(0);
    bool found = false;
    cnode::NodeStates states;
    for (const auto &host : node_hostnames(cdb.get(), count)) {
        // The callback sets the flag while a command runs, so the search ends here, before the
        // next node is asked.
        if (found) break;
        std::string line;
        std::optional<std::string> hahost;  // the host reached through rsh, none for this node
        if (host.name == *local) {
            // Without the command here the search goes on, as another node may still report the
            // port.
            if (!provider::executable(paths::kLinkscan)) continue;
            line = sci::link_status_line();
        } else {
            // An empty address names no host to reach: the node is passed
            // over as one that cannot be reached.
            hahost = provider::member_hahost(states, host.name);
            if (!hahost || hahost->empty()) continue;
            line = sci::link_status_line(*hahost);
        }
        // The first line that parses for this port settles the answer, even when the link is down:
        // found becomes true and up stays false.
        auto take = [&](std::string_view l) {
            if (found) return;
            std::optional<bool> link = net::port_link_line(l, port);
            if (!link) return;
            found = true;
            up = *link;
        };
        // Only the remote branch sets hahost, so it picks the form of the call. The run's result
        // is not looked at: without a matching line found stays false and the next node is tried.
        if (hahost)
            run_field_lines(line, sci::link_status_fields(), kDefaultLineMax, take, Remote{*hahost});
        else
            run_field_lines(line, sci::link_status_fields(), kDefaultLineMax, take);
    }
    return up;
}

AttachedHost attached_host(net::PortId port) {
    std::optional<std::string> host;
    std::optional<std::string> local = cnode::local_node_name();
    // Unlike link_up, this asks no other node, so a missing command ends the query.
    if (!local || !provider::executable(paths::kLinkscan)) return AttachedHost{false, std::nullopt};
    CommandResult own = run_field_lines(sci::own_ports_line(), sci::own_ports_fields(), kDefaultLineMax,
                                        [&](std::string_view l) {
                                            if (!host && net::own_port_line(l, port)) host = *local;
                                        });
    // Only a failure to start counts as unread; the exit status is not examined.
    if (!own.started) return AttachedHost{false, std::nullopt};
    net::PortHostScan scan(port);
    // This report runs even when host is already set, and must start for the answer to count as
    // read; its lines are then ignored.
    CommandResult plain = run_field_lines(sci::port_hosts_line(), sci::port_hosts_fields(), kDefaultLineMax,
                                          [&](std::string_view l) {
                                              if (!host) scan.feed(l);
                                          });
    if (!plain.started) return AttachedHost{false, std::nullopt};
    if (!host) host = scan.host();
    return AttachedHost{true, std::move(host)};
}

}  // namespace orv::endpoint
