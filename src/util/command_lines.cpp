#include "util/command_lines.hpp"

#include "platform/root.hpp"
#include "platform/runner.hpp"
#include "util/paths.hpp"

namespace orv {

namespace sci {

namespace {

std::string command() { return shell_quote(rooted(paths::kLinkscan)); }

}  // namespace

std::string plain_line() { return command() + " 2>/dev/null"; }

std::string link_status_line(std::string_view remote_host) {
    std::string scan = remote_host.empty() ? command() + " -l"
                                           : remote_line(paths::kRsh, remote_host, command() + " -l");
    return scan + " | cut -d';' -f4,5,7 2>/dev/null";
}

std::string own_ports_line() { return command() + " -l | cut -d';' -f4,5 2>/dev/null"; }

std::string port_hosts_line(bool with_stderr_discarded) {
    std::string line = command() + " | cut -d';' -f1";
    if (with_stderr_discarded) line += " 2>/dev/null";
    return line;
}

std::string adapter_ports_line() { return command() + " | cut -d';' -f1,4,5"; }

}  // namespace sci

namespace cmdline {

std::string group_report_line(std::string_view node, std::string_view group) {
    return shell_quote(rooted(paths::kAfgstat)) + " -sh " + shell_quote(node) + " -c " + shell_quote(group) +
           " 2>/dev/null";
}

std::string afgconfig_line(std::string_view hahost) {
    return remote_line(paths::kUsrBinRsh, hahost, "cat " + shell_quote(rooted(paths::kAfgConfig))) +
           " 2> /dev/null";
}

std::string membview_line() { return shell_quote(rooted(paths::kMembview)); }

std::string membview_remote_line(std::string_view hahost) {
    return remote_line(paths::kBinRsh, hahost, membview_line());
}

std::string pdb_check_line(std::string_view node, const char *check_command) {
    return remote_line(paths::kUsrBinRsh, node, shell_quote(rooted(check_command)) + " -e 2> /dev/null");
}

}  // namespace cmdline

}  // namespace orv
