// The exports of the cluster volume manager provider (type 8). It runs no
// command: it is always up, and its children, the per-node access
// resources, come from its core (core/cvm.hpp).
#include <optional>
#include <utility>
#include <vector>

#include "core/cvm.hpp"
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"

extern "C" {

int orvadm_get_cvm_state(int, const char *, orvadm_state_t **state) {
    return orv::c_entry(0, [&] { return orv::make_state(state, ORVADM_STATE_UP, "Up"); });
}

int orvadm_get_cvm_props(int, const char *, orvadm_prop_t ***props) { return orv::nothing(props); }

int orvadm_get_cvm_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {ORVADM_TYPE_CVM_ACCESS});
}

int orvadm_get_cvm_children(int, const char *, orvadm_rsrc_t ***children) {
    return orv::c_entry(0, [&] {
        if (children == nullptr) return 0;
        std::optional<std::vector<orv::Rsrc>> found = orv::cvm::children();
        if (!found) return 0;
        return orv::RsrcList(std::move(*found)).hand_over(children, true);
    });
}

int orvadm_get_cvm_primaries(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_cvm_current_primary(int, const char *, orvadm_rsrc_t **rsrc) { return orv::nothing(rsrc); }
int orvadm_get_cvm_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }
int orvadm_get_cvm_affiliates(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

// An access resource host.CVM is a child, labelled "CVM on host"; the text
// after the '.' and the parent's name are not looked at.
int orvadm_is_cvm_child(int, const char *, int child_type, const char *child_name, char **label) {
    return orv::c_entry(0, [&] {
        return orv::provider::per_node_child(child_type, ORVADM_TYPE_CVM_ACCESS, child_name, label,
                                             [](std::string_view node, std::string_view) {
                                                 return orv::provider::per_node_label(orv::cvm::kName, node);
                                             });
    });
}

}  // extern "C"
