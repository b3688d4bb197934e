// The exports of the public network controller provider (type 11), an
// adapter failover group of a node: each asks the core
// (core/public_nc.hpp) and turns its value into the C answer.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "core/public_nc.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"

extern "C" {

// The core's code and text are passed on together and unchanged; when it has no answer the result
// is 0 and no record is made.
int orvadm_get_public_nc_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || state == nullptr) return 0;
        std::optional<orv::net::StateAnswer> answer = orv::public_nc::state(name);
        if (!answer) return 0;
        return orv::make_state(state, answer->code, answer->text);
    });
}

int orvadm_get_public_nc_props(int, const char *name, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        if (name == nullptr) return 0;
        std::optional<std::string> active = orv::public_nc::active_adapter(name);
        // No active adapter from the core makes the whole query fail, rather than giving a
        // property with an empty value.
        if (!active) return 0;
        orv::PropList list;
        if (!list.add(ORVADM_PROP_ACTIVE_ADAPTER, *active)) return 0;
        return list.hand_over(props);
    });
}

// The answer is the same for every group, and the name is not read. The type must stay the one
// that orvadm_is_public_nc_child tests for, or the announced children and the accepted ones would
// differ.
int orvadm_get_public_nc_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {ORVADM_TYPE_PNC_ADAPTER});
}

int orvadm_get_public_nc_children(int, const char *name, orvadm_rsrc_t ***children) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || children == nullptr) return 0;
        std::optional<std::vector<orv::Rsrc>> adapters = orv::public_nc::children(name);
        // Only an absent answer is a failure; a group whose vector is empty still goes through
        // hand_over.
        if (!adapters) return 0;
        // The list takes over the vector's records by move, so adapters is spent after this line.
        return orv::RsrcList(std::move(*adapters)).hand_over(children, true);
    });
}

int orvadm_get_public_nc_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_public_nc_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_public_nc_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_public_nc_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

// An adapter node.group.adapter is a child, labelled group.adapter; the
// parent's name is not looked at.
int orvadm_is_public_nc_child(int, const char *, int child_type, const char *child_name, char **label) {
    return orv::c_entry(0, [&] {
        // The callback gets the child's name in two pieces, the node and the rest, and drops the
        // first. It returns a string of its own, so the label does not depend on the views it was
        // given.
        return orv::provider::per_node_child(child_type, ORVADM_TYPE_PNC_ADAPTER, child_name, label,
                                             [](std::string_view, std::string_view rest) { return std::string(rest); });
    });
}

}  // extern "C"
