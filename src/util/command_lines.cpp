#include "util/command_lines.hpp"

#include "platform/paths.hpp"
#include "platform/root.hpp"
#include "platform/runner.hpp"

namespace orv {

namespace sci {

namespace {

std::string command() { return shell_quote(rooted(paths::kLinkscan)); }

}  // namespace

std::string plain_line() { return command() + " 2>/dev/null"; }

std::string link_status_line(std::string_view remote_host) {
    return remote_host.empty() ? command() + " -l" : remote_line(paths::kRsh, remote_host, command() + " -l");
}

const Fields &link_status_fields() {
    static const Fields kFields{';', {4, 5, 7}};
    return kFields;
}

std::string own_ports_line() { return command() + " -l"; }

const Fields &own_ports_fields() {
    static const Fields kFields{';', {4, 5}};
    return kFields;
}

std::string port_hosts_line() { return command(); }

const Fields &port_hosts_fields() {
    static const Fields kFields{';', {1}};
    return kFields;
}

std::string adapter_ports_line() { return command(); }

const Fields &adapter_ports_fields() {
    static const Fields kFields{';', {1, 4, 5}};
    return kFields;
}

}  // namespace sci

namespace cmdline {

std::string afg_groups_line() { return shell_quote(rooted(paths::kAfgstat)) + " -l"; }

std::string afg_groups_remote_line(std::string_view host) {
    return remote_line(paths::kRsh, host, afg_groups_line()) + " 2>/dev/null";
}

std::string group_report_line(std::string_view node, std::string_view group) {
    return shell_quote(rooted(paths::kAfgstat)) + " -sh " + shell_quote(node) + " -c " + shell_quote(group) +
           " 2>/dev/null";
}

std::string afgconfig_line(std::string_view hahost) {
    return remote_line(paths::kUsrBinRsh, hahost, "cat " + shell_quote(rooted(paths::kAfgConfig))) + " 2> /dev/null";
}

std::string membview_line() { return shell_quote(rooted(paths::kMembview)); }

std::string membview_remote_line(std::string_view hahost) {
    return remote_line(paths::kBinRsh, hahost, membview_line());
}

// membview_line arrives already quoted; quoting it again would make the quote marks part of the
// command name.
std::string framework_check_line() {
    return shell_quote(rooted(paths::kWaitcap)) + " -q 3 " + membview_line() + " > /dev/null";
}

// The redirection here is part of the command handed to remote_line, whereas afgconfig_line
// appends its own to the finished line, where it covers the local remote shell.
std::string pdb_check_line(std::string_view node, const char *check_command) {
    return remote_line(paths::kUsrBinRsh, node, shell_quote(rooted(check_command)) + " -e 2> /dev/null");
}

std::string instquery_line(std::string_view lh, std::string_view inst, std::string_view kind) {
    return shell_quote(rooted(paths::kInstquery)) + " -h " + shell_quote(lh) + " -i " + shell_quote(inst) + " -s " +
           shell_quote(kind);
}

std::string procwatch_line(std::string_view inst, std::string_view master) {
    return shell_quote(rooted(paths::kProcwatch)) + " -q " + shell_quote(inst) + " -h " + shell_quote(master);
}

}  // namespace cmdline

}  // namespace orv
