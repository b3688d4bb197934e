// The JNI entry points of ORVResource, bound to the library's constant
// dispatch tables: one table per query, 20 slots indexed by type code.
#include <jni.h>

#include "native/bridge.hpp"
#include "native/bridge_entries.hpp"
#include "native/jni_util.hpp"
#include "orvadm/providers.h"

namespace {

using orv::bridge::DispatchTables;

constexpr DispatchTables make_tables() {
    DispatchTables t{};
    // Types 2, 3, 9 and 13 have no provider of their own: the generic
    // data-service handlers answer them; their child types come from the
    // default child-type provider.
    for (int type : {ORVADM_TYPE_DS, ORVADM_TYPE_DS_INSTANCE, ORVADM_TYPE_GENERIC_9, ORVADM_TYPE_GENERIC_13}) {
        t.child_types[type] = orvadm_get_child_types;
    }
    // The cluster (1): every resource is its child.
    t.state[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_state;
    t.props[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_props;
    t.child_types[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_child_types;
    t.children[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_children;
    t.primaries[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_primaries;
    t.current_primary[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_current_primary;
    t.poss_mastered[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_poss_mastered;
    t.affiliates[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_affiliates;
    t.is_child[ORVADM_TYPE_CLUSTER] = orvadm_is_cluster_child;
    // The cluster node (5); its is-child slot holds the generic handler.
    t.state[ORVADM_TYPE_CNODE] = orvadm_get_cnode_state;
    t.props[ORVADM_TYPE_CNODE] = orvadm_get_cnode_props;
    t.child_types[ORVADM_TYPE_CNODE] = orvadm_get_cnode_child_types;
    t.children[ORVADM_TYPE_CNODE] = orvadm_get_cnode_children;
    t.primaries[ORVADM_TYPE_CNODE] = orvadm_get_cnode_primaries;
    t.current_primary[ORVADM_TYPE_CNODE] = orvadm_get_cnode_current_primary;
    t.poss_mastered[ORVADM_TYPE_CNODE] = orvadm_get_cnode_poss_mastered;
    t.affiliates[ORVADM_TYPE_CNODE] = orvadm_get_cnode_affiliates;
    return t;
}

constexpr DispatchTables kTables = make_tables();


}  // namespace

ORVADM_DEFINE_ORVRESOURCE_ENTRIES(kTables)
