// The private network controller's core: the interconnect numbers and
// statuses of a node's private interfaces, and the state and address of one.
#include "core/private_nc.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/cnode.hpp"
#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "kit/numbers.hpp"
#include "orvadm/providers.h"
#include "platform/paths.hpp"
#include "platform/runner.hpp"
#include "util/cdb_ref.hpp"
#include "util/command_lines.hpp"
#include "util/config.hpp"

namespace orv::private_nc {

int interconnect_id(cdb_handle_t *cdb, int node_id, const std::string &interface_name) {
    if (node_id < 0) return -1;
    std::optional<std::string> count = cdb_value(cdb, keys::kNumberNets);
    if (!count) return -1;
    int nets = atoi_clamped(*count);
    for (int i = 0; i < nets; ++i) {
        std::optional<std::string> value = cdb_value(cdb, node_key(node_id, "if", i));
        if (!value) return -1;
        if (*value == interface_name) return i;
    }
    return -1;
}

std::optional<std::string> interconnect_status(const std::string &node, int i) {
    if (i != 0 && i != 1) return std::nullopt;
    std::optional<std::string> local = cnode::local_node_name();
    if (!local) return std::nullopt;
    std::string line;
    std::optional<std::string> hahost;  // the host reached through rsh, none for this node
    if (node == *local) {
        if (!provider::executable(paths::kMembview)) return std::nullopt;
        line = cmdline::membview_line();
    } else {
        hahost = cnode::hahost(node);
        if (!hahost) return std::nullopt;
        line = cmdline::membview_remote_line(*hahost);
    }
    std::string status;
    auto take = [&](std::string_view l) {
        if (std::optional<std::string> text = net::interconnect_status(l, i)) status = std::move(*text);
    };
    CommandResult run = hahost ? run_lines(line, kDefaultLineMax, take, Remote{*hahost})
                               : run_lines(line, kDefaultLineMax, take);
    if (!run.started) return std::nullopt;
    return status;
}

std::optional<net::StateAnswer> state(const net::NodePart &name) {
    int i = -1;
    {
        Cdb cdb = Cdb::cluster();
        if (!cdb) return std::nullopt;
        i = interconnect_id(cdb.get(), config::node_id(cdb, name.node).value_or(-1), name.rest);
    }
    if (i < 0) return std::nullopt;
    // This node's membership and its interconnect's status come from one
    // reading of the node status command here; another node's status is
    // read after its membership, on that node.
    std::optional<std::string> local = cnode::local_node_name();
    const bool here = local && name.node == *local && (i == 0 || i == 1);
    std::string here_text;
    cnode::NodeStates states;
    if (here) {
        states = cnode::NodeStates([&](std::string_view l) {
            if (std::optional<std::string> t = net::interconnect_status(l, i)) here_text = std::move(*t);
        });
    }
    std::optional<int> node = states.state_code(name.node);
    if (!node || *node != ORVADM_STATE_UP) return net::StateAnswer{ORVADM_STATE_UNKNOWN, "Unknown"};
    std::optional<std::string> text = here ? std::optional<std::string>(here_text) : interconnect_status(name.node, i);
    if (!text) return std::nullopt;
    return net::interconnect_state(*text);
}

std::optional<std::string> address(const net::NodePart &name) {
    Cdb cdb = Cdb::cluster();
    if (!cdb) return std::nullopt;
    int node_id = config::node_id(cdb, name.node).value_or(-1);
    int i = interconnect_id(cdb.get(), node_id, name.rest);
    if (node_id < 0 || i < 0) return std::nullopt;
    return cdb.value(node_key(node_id, "phost", i));
}

}  // namespace orv::private_nc
