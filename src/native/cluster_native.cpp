// The exports of the cluster provider (type 1), the root of the resource
// tree: each asks the cluster's core (core/cluster.hpp) and turns its value
// into the C answer.
#include <optional>
#include <utility>
#include <vector>

#include "core/cluster.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"

extern "C" {

int orvadm_get_cluster_state(int, const char *, orvadm_state_t **state) {
    return orv::make_state(state, ORVADM_STATE_UP, "Up");
}

int orvadm_get_cluster_props(int, const char *, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        if (props == nullptr) return 0;
        std::optional<orv::cluster::Props> found = orv::cluster::props();
        if (!found) return 0;
        orv::PropList list;
        // The interconnect type stays absent when the key is missing; the
        // bridge then sends the empty string.
        if (!list.add(ORVADM_PROP_NET_IF_TYPE, found->net_if_type) ||
            !list.add(ORVADM_PROP_VOLUME_MANAGER, found->volume_manager))
            return 0;
        return list.hand_over(props);
    });
}

int orvadm_get_cluster_child_types(int, const char *, int *count, int *types) {
    if (count == nullptr || types == nullptr) return 0;
    const int children[] = {ORVADM_TYPE_DS,    ORVADM_TYPE_PARALLEL_SVC, ORVADM_TYPE_CNODE,
                            ORVADM_TYPE_LHOST, ORVADM_TYPE_TRANSPORT,    ORVADM_TYPE_CVM};
    int n = 0;
    for (int t : children) types[n++] = t;
    *count = n;
    return 1;
}

int orvadm_get_cluster_children(int, const char *, orvadm_rsrc_t ***children) {
    return orv::c_entry(0, [&] {
        if (children == nullptr) return 0;
        std::optional<std::vector<orv::Rsrc>> found = orv::cluster::children();
        if (!found) return 0;
        return orv::RsrcList(std::move(*found)).hand_over(children);
    });
}

int orvadm_get_cluster_primaries(int, const char *, orvadm_rsrc_t ***) { return 1; }

int orvadm_get_cluster_current_primary(int, const char *, orvadm_rsrc_t **) { return 1; }

int orvadm_get_cluster_poss_mastered(int, const char *, orvadm_rsrc_t ***) { return 1; }

int orvadm_get_cluster_affiliates(int, const char *, orvadm_rsrc_t ***) { return 1; }

int orvadm_is_cluster_child(int, const char *, int, const char *child_name, char **label) {
    if (label == nullptr) return 0;
    // Every resource is a child of the cluster, shown by its own name.
    *label = orv::c_copy(child_name != nullptr ? child_name : "");
    return *label != nullptr ? 1 : 0;
}

}  // extern "C"
