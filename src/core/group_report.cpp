/*
 * Fetches a group's report once and hands out its lines by number, so that callers can read
 * several lines from one run and choose for each whether the exit status counts.
 */
#include "core/group_report.hpp"

#include "core/cnode.hpp"
#include "core/net_parse.hpp"
#include "orvadm/records.h"
#include "util/command_lines.hpp"

namespace orv::net {

namespace {

// The lines the providers read: status (1) and active adapter (3).
constexpr std::size_t kReportLines = 3;

}  // namespace

std::optional<std::string_view> GroupReport::line(std::size_t n, Exit exit) const {
    if (n == 0 || n > output.lines.size() || !output.result.started) return std::nullopt;
    if (exit == Exit::checked && !output.result.succeeded()) return std::nullopt;
    return cut_line_end(output.lines[n - 1]);
}

std::optional<GroupReport> group_report(const std::string &node, std::string_view group) {
    std::optional<int> state = cnode::state_code(node);
    if (!state) return std::nullopt;
    GroupReport report;
    // A node that is not up gives an empty report, not nothing.
    if (*state != ORVADM_STATE_UP) return report;
    report.asked = true;
    report.output = provider::run_first_lines(cmdline::group_report_line(node, group), kReportLines);
    return report;
}

}  // namespace orv::net
