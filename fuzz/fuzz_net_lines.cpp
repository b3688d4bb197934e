// Fuzz target of the network, SCI and parallel database line and name
// rules: every line of the input goes through each of them. Besides what the
// sanitizers catch, it checks their promises: split names join back into
// the name, endpoint names read back as they print, status texts stay
// within their limit, adapters join back into the rest of the group's line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/net_parse.hpp"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "promise broken: %s\n", what);
        std::abort();
    }
}

void one_line(std::string_view line, orv::net::PortHostScan &scan, orv::net::PortId port) {
    using namespace orv::net;
    if (auto s = split_node_name(line)) {
        check(s->node + "." + s->rest == line, "node name joins back");
        check(s->node.find('.') == std::string::npos, "node part has no dot");
    }
    if (auto a = split_adapter_name(line)) {
        check(a->node + "." + a->group + "." + a->adapter == line, "adapter name joins back");
        check(a->adapter.find('.') == std::string::npos, "adapter part has no dot");
    }
    if (auto e = parse_endpoint_name(line)) {
        check(std::to_string(e->switch_id) + "." + std::to_string(e->port_id) == line ||
                  line.find_first_not_of("0123456789.") == std::string_view::npos,
              "endpoint name is two numbers");
        check(e->switch_id >= 0 && e->port_id >= 0, "endpoint numbers are not negative");
    }
    std::string_view cut = cut_line_end(line);
    std::size_t space = cut.find(' ');
    if (space != std::string_view::npos) {
        auto adapters = afgconfig_adapters(line, cut.substr(0, space));
        check(adapters.has_value(), "a line names its own group");
        std::string joined;
        for (std::size_t i = 0; i < adapters->size(); ++i) joined += (i ? " " : "") + (*adapters)[i];
        check(joined == cut.substr(space + 1), "adapters join back");
    }
    for (int i = 0; i < 2; ++i) {
        if (auto t = interconnect_status(line, i)) {
            check(t->size() <= kInterconnectStatusMax, "status text within its limit");
            StateAnswer s = interconnect_state(*t);
            check(s.text != nullptr, "a state has its text");
        }
    }
    for (const char *sw : {"0", "1"}) vlk_config_port(line, sw);
    port_link_line(line, port);
    own_port_line(line, port);
    scan.feed(line);
    pdb_verdict(line);
    check(group_status(cut).text != nullptr, "a group state has its text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    orv::net::PortId port{data[0] % 3, data[1] % 16};
    std::string_view in(reinterpret_cast<const char *>(data) + 2, size - 2);
    orv::net::PortHostScan scan(port);
    while (!in.empty()) {
        std::size_t nl = in.find('\n');
        std::string_view line = in.substr(0, nl == std::string_view::npos ? in.size() : nl + 1);
        one_line(line, scan, port);
        in.remove_prefix(line.size());
    }
    if (scan.host()) check(!scan.host()->empty(), "a found host has a name");
    return 0;
}
