// The exports of the SCI switch provider (type 7), a switch named "0" or
// "1". A valid switch is reported up with the interconnect type "SCI"; its
// children, its ports, come from its core (core/transport.hpp).
#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "core/transport.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/network.h"
#include "orvadm/providers.h"
#include "util/answers.hpp"

namespace {

// The null test must come first: the && then keeps a null name from reaching valid_switch_name.
// The state, property and children queries below all rely on this one check.
bool valid(const char *name) { return name != nullptr && orv::net::valid_switch_name(name); }

}  // namespace

extern "C" {

int ValidSCISwitchName(const char *name) { return valid(name) ? 1 : 0; }

// The state is fixed and no switch is asked: a valid name is the only condition for "up", so this
// answer says nothing about whether the hardware works. The ports carry the link state.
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

// Answered without checking the name, unlike the children query, which refuses a name that is not
// valid.
int orvadm_get_transport_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {ORVADM_TYPE_ENDPOINT});
}

int orvadm_get_transport_children(int, const char *name, orvadm_rsrc_t ***children) {
    return orv::c_entry(0, [&] {
        if (!valid(name) || children == nullptr) return 0;
        *children = nullptr;
        // Unlike cores that return an optional, ports gives its list directly, so there is no
        // separate case for a failed query. The caller's pointer was set to null just before, so
        // it holds no old value if a later step fails.
        return orv::RsrcList(orv::transport::ports(name)).hand_over(children, true);
    });
}

int orvadm_get_transport_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_transport_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_transport_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_transport_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

}  // extern "C"
