// The exports of the parallel database service provider (type 4). It is
// reported up, and its children, its replicas, come from its core
// (core/parallel_svc.hpp). The resource name is not read: every parallel
// service gets the same answers.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/parallel_svc.hpp"
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"

extern "C" {

int orvadm_get_parallel_svc_state(int, const char *, orvadm_state_t **state) {
    return orv::c_entry(0, [&] { return orv::make_state(state, ORVADM_STATE_UP, "Up"); });
}

int orvadm_get_parallel_svc_props(int, const char *, orvadm_prop_t ***props) { return orv::nothing(props); }

// The server is told of data-service instances (type 3) here, although the
// children listed are replicas (type 15).
int orvadm_get_parallel_svc_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {ORVADM_TYPE_DS_INSTANCE});
}

int orvadm_get_parallel_svc_children(int, const char *, orvadm_rsrc_t ***children) {
    return orv::c_entry(0, [&] {
        if (children == nullptr) return 0;
        std::optional<std::vector<orv::Rsrc>> found = orv::parallel_svc::children();
        if (!found) return 0;
        return orv::RsrcList(std::move(*found)).hand_over(children, true);
    });
}

int orvadm_get_parallel_svc_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_parallel_svc_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_parallel_svc_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_parallel_svc_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

// A replica host.kind is a child, labelled with its kind.
int orvadm_is_parallel_svc_child(int, const char *, int child_type, const char *child_name, char **label) {
    return orv::c_entry(0, [&] {
        return orv::provider::per_node_child(child_type, ORVADM_TYPE_SRVC_REPLICA, child_name, label,
                                             [](std::string_view, std::string_view kind) { return std::string(kind); });
    });
}

}  // extern "C"
