// An SCI switch (type 7), named "0" or "1". A valid switch is reported up
// with the interconnect type "SCI"; its children are its ports as the SCI
// management agent's configuration file /etc/vlk.config on this node lists
// them.
#include <unistd.h>

#include <string>
#include <vector>

#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/network.h"
#include "orvadm/providers.h"
#include "platform/line_reader.hpp"
#include "platform/paths.hpp"
#include "platform/root.hpp"
#include "util/answers.hpp"

namespace {

bool valid(const char *name) { return name != nullptr && orv::net::valid_switch_name(name); }

}  // namespace

extern "C" {

int ValidSCISwitchName(const char *name) { return valid(name) ? 1 : 0; }

int orvadm_get_transport_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        if (!valid(name)) return 0;
        return orv::make_state(state, ORVADM_STATE_UP, "up");
    });
}

int orvadm_get_transport_props(int, const char *name, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        if (!valid(name)) return 0;
        orv::PropList list;
        if (!list.add(ORVADM_PROP_NET_IF_TYPE, "SCI")) return 0;
        return list.hand_over(props);
    });
}

int orvadm_get_transport_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {ORVADM_TYPE_ENDPOINT});
}

// The switch has room for 30 ports: the first 30 port lines of the switch,
// in file order, are its children and any further ones are passed over.
int orvadm_get_transport_children(int, const char *name, orvadm_rsrc_t ***children) {
    return orv::c_entry(0, [&] {
        if (!valid(name) || children == nullptr) return 0;
        *children = nullptr;
        std::string path = orv::rooted(orv::paths::kVlkConfig);
        if (::access(path.c_str(), R_OK) != 0) return 1;
        // Each line as a 1024-byte buffer holds it: at most 1023 bytes with
        // the line end; the rest of a longer line is dropped, never taken for
        // a line of its own.
        orv::LineReader in(path, orv::kDefaultLineMax, orv::LongLine::cut);
        if (!in.is_open()) return 1;
        std::vector<int> ports;
        for (std::string line; in.next(line);) {
            std::optional<int> port = orv::net::vlk_config_port(line, name);
            if (port && ports.size() < orv::net::kMaxSwitchPorts) ports.push_back(*port);
        }
        orv::RsrcList list;
        for (int port : ports) {
            std::string label = std::to_string(port);
            if (!list.add(ORVADM_TYPE_ENDPOINT, orv::provider::dotted_name(name, label), label)) return 0;
        }
        return list.hand_over(children, true);
    });
}

int orvadm_get_transport_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_transport_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_transport_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_transport_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

}  // extern "C"
