// The SCI switch's core: its ports from the agent's configuration file.
#include "core/transport.hpp"

#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "orvadm/providers.h"
#include "platform/line_reader.hpp"
#include "platform/paths.hpp"
#include "platform/root.hpp"
#include "util/answers.hpp"

namespace orv::transport {

std::vector<Rsrc> ports(std::string_view name) {
    std::vector<Rsrc> out;
    std::string path = rooted(paths::kVlkConfig);
    if (::access(path.c_str(), R_OK) != 0) return out;
    // Each line as a 1024-byte buffer holds it: at most 1023 bytes with the
    // line end; the rest of a longer line is dropped, never taken for a line
    // of its own.
    LineReader in(path, kDefaultLineMax, LongLine::cut);
    if (!in.is_open()) return out;
    std::vector<int> ports;
    for (std::string line; in.next(line);) {
        std::optional<int> port = net::vlk_config_port(line, name);
        if (port && ports.size() < net::kMaxSwitchPorts) ports.push_back(*port);
    }
    for (int port : ports) {
        std::string label = std::to_string(port);
        out.push_back(Rsrc{ORVADM_TYPE_ENDPOINT, provider::dotted_name(name, label), label});
    }
    return out;
}

}  // namespace orv::transport
