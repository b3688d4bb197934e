// The SCI management agent's status command, linkscan, in the five forms
// the library runs. Each builder returns the whole command line, with the
// command path resolved under the installation root and quoted.
#pragma once

#include <string>
#include <string_view>

namespace orv::sci {

// Form 1: the plain report, standard error discarded.
std::string plain_line();
// Form 2: the long report's fields 4, 5 and 7 (switch, port, link status);
// on another node through "rsh <hahost>" when host is not empty.
std::string link_status_line(std::string_view remote_host = {});
// Form 3: the long report's fields 4 and 5 (the node's own ports).
std::string own_ports_line();
// Form 4: field 1 of the plain report (switch headers and port lines);
// with_stderr_discarded adds " 2>/dev/null".
std::string port_hosts_line(bool with_stderr_discarded);
// Form 5: fields 1, 4 and 5 of the plain report (adapter to switch and port).
std::string adapter_ports_line();

}  // namespace orv::sci
