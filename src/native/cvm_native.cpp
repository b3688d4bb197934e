// The cluster volume manager (type 8). It runs no command: it is always up,
// and its children are the per-node access resources, one for each node of
// the cluster configuration file.
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"

namespace {

constexpr const char *kCvm = "CVM";

}  // namespace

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
        orv::Cdb cdb = orv::Cdb::cluster();
        if (!cdb || children == nullptr) return 0;
        std::optional<int> count = orv::provider::cmm_nodes(cdb);
        if (!count || *count <= 0) return 0;
        return orv::provider::per_node_children(cdb, *count, ORVADM_TYPE_CVM_ACCESS, kCvm, children);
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
                                                 return orv::provider::per_node_label(kCvm, node);
                                             });
    });
}

}  // extern "C"
