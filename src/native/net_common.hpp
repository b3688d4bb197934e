// The names that the logical-host, data-service, interconnect and
// simulation modules still reach through orv::net. Each is defined in the
// provider kit (kit/provider.hpp), the C boundary kit (kit/c_entry.hpp,
// kit/c_memory.hpp) or the command lines (util/command_lines.hpp); new code
// includes those headers and uses the names there.
#pragma once

#include <utility>

#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "kit/provider.hpp"
#include "util/command_lines.hpp"

namespace orv::net {

// c_entry with the zero of the body's result type (0, or a null pointer) as
// the failure value.
template <typename Body>
auto guard(Body &&body) noexcept -> decltype(body()) {
    return c_entry(decltype(body()){}, std::forward<Body>(body));
}

using orv::nothing;

using provider::child_label;
using provider::child_types;
using provider::cmm_nodes;
using provider::configured_hosts;
using provider::dotted_name;
using provider::executable;
using provider::FirstLines;
using provider::member_hahost;
using provider::per_node_children;
using provider::per_node_label;
using provider::run_first_lines;

using cmdline::afgconfig_line;
using cmdline::group_report_line;
using cmdline::membview_line;
using cmdline::membview_remote_line;
using cmdline::pdb_check_line;

}  // namespace orv::net
