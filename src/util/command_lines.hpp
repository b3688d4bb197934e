// The command lines the providers run, each built in one place. Each
// builder returns the whole line, with the command path resolved under the
// installation root and every value in it quoted.
#pragma once

#include <string>
#include <string_view>

#include "kit/field_cut.hpp"

namespace orv {

// ---- The SCI management agent's status command, linkscan ----------------
namespace sci {

// Form 1: the plain report, standard error discarded.
std::string plain_line();
// Form 2: the long report, on another node through "rsh <hahost>" when host
// is not empty; the reader keeps its fields link_status_fields() (4, 5 and
// 7: switch, port, link status) as "| cut -d';' -f4,5,7" would, without
// the shell and the cut process a pipe costs (run_field_lines).
std::string link_status_line(std::string_view remote_host = {});
const Fields &link_status_fields();
// Form 3: the long report, its fields own_ports_fields() (4 and 5: the
// node's own ports) as "| cut -d';' -f4,5" would give them.
std::string own_ports_line();
const Fields &own_ports_fields();
// Form 4: the plain report, its field port_hosts_fields() (1: switch headers
// and port lines) as "| cut -d';' -f1" would give it.
std::string port_hosts_line();
const Fields &port_hosts_fields();
// Form 5: the plain report, its fields adapter_ports_fields() (1, 4 and 5:
// adapter to switch and port) as "| cut -d';' -f1,4,5" would give them.
// Forms 3 to 5 leave the command's standard error the host's, as the pipes
// through cut did (their "2>/dev/null" was cut's).
std::string adapter_ports_line();
const Fields &adapter_ports_fields();

}  // namespace sci

// ---- The adapter monitor, the node status command, the data services ---
namespace cmdline {

// The adapter monitor's list of a node's groups: on this node, and through
// the remote shell on a host (standard error discarded).
std::string afg_groups_line();
std::string afg_groups_remote_line(std::string_view host);

// The adapter monitor's report on one group of a node, standard error
// discarded; it runs on this node.
std::string group_report_line(std::string_view node, std::string_view group);

// /etc/afgconfig of the node read through the remote shell on its HA host
// address.
std::string afgconfig_line(std::string_view hahost);

// The node status command, locally, and through the remote shell on an HA
// host address.
std::string membview_line();
std::string membview_remote_line(std::string_view hahost);

// Whether the cluster framework answers: the node status command, ended by
// waitcap after 3 seconds, its output discarded.
std::string framework_check_line();

// The parallel database check command (a fixed path) run on a node through
// the remote shell.
std::string pdb_check_line(std::string_view node, const char *check_command);

// The state of a database instance of a logical host, as the instance query
// command reports it for a database kind.
std::string instquery_line(std::string_view lh, std::string_view inst, std::string_view kind);

// The process monitor's check of an instance on the logical host's master.
std::string procwatch_line(std::string_view inst, std::string_view master);

}  // namespace cmdline

}  // namespace orv
