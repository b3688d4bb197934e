// The SCI switch's core (type 7), a switch named "0" or "1": its ports as
// the SCI management agent's configuration file /etc/vlk.config on this
// node lists them.
#pragma once

#include <string_view>
#include <vector>

#include "util/answers.hpp"

namespace orv::transport {

// The ports of the switch (type 14), each named "<switch>.<port>" and
// labelled by the port number. The switch has room for 30 ports: the first
// 30 port lines of the switch, in file order, are its ports and any further
// ones are passed over. None when the file cannot be read.
std::vector<Rsrc> ports(std::string_view name);

}  // namespace orv::transport
