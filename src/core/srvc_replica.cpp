// The parallel database replica's core: its state from the kind's check
// command on the replica's node.
#include "core/srvc_replica.hpp"

#include <optional>
#include <string_view>

#include "core/cnode.hpp"
#include "core/net_parse.hpp"
#include "orvadm/providers.h"
#include "platform/runner.hpp"
#include "util/command_lines.hpp"

namespace orv::srvc_replica {

std::optional<net::StateAnswer> state(std::string_view name) {
    std::optional<net::NodePart> parts = net::split_node_name(name);
    if (!parts) return std::nullopt;
    int code = ORVADM_STATE_UNKNOWN;
    std::optional<int> node = cnode::state_code(parts->node);
    if (node && *node == ORVADM_STATE_UP) {
        // The first line that decides sets the state; the rest of the
        // output is read but not tested.
        std::optional<int> verdict;
        run_lines(
            cmdline::pdb_check_line(parts->node, net::pdb_check_command(parts->rest)), kDefaultLineMax,
            [&](std::string_view line) {
                if (!verdict) verdict = net::pdb_verdict(line);
            },
            Remote{parts->node});
        if (verdict) code = *verdict;
    }
    if (code == ORVADM_STATE_UP) return net::StateAnswer{code, "Up"};
    if (code == ORVADM_STATE_DOWN) return net::StateAnswer{code, "Down"};
    return net::StateAnswer{code, nullptr};
}

}  // namespace orv::srvc_replica
