// The JNI entry points of ORVResource, bound to the library's constant
// dispatch tables: one table per query, 20 slots indexed by type code.
#include <jni.h>

#include "jni/bridge.hpp"
#include "orvadm/providers.h"

namespace {

using orv::bridge::DispatchTables;

// Builds the tables column by column: each assignment puts one handler in the slot [type] of one
// query's table, so a type is complete when it has a slot in all nine tables filled here. The
// steps below cover codes 1 to 16; of the 20 slots, 0 and 17 to 19 are left as they were
// initialised. Handlers of one table are interchangeable to the compiler, so a handler of the
// wrong type in a slot still builds; check both names on a line when adding or copying a block.
constexpr DispatchTables make_tables() {
    // The empty braces set every slot to null before any is filled, so a slot that no step below
    // writes reads as "no handler" and not as an indeterminate pointer. Readers of the tables have
    // to expect null there, for example at type 0 or 17.
    DispatchTables t{};
    // Types 2, 3, 9 and 13 have no provider of their own: the generic
    // data-service handlers answer them; their child types come from the
    // default child-type provider.
    for (int code : {ORVADM_TYPE_DS, ORVADM_TYPE_DS_INSTANCE, ORVADM_TYPE_GENERIC_9, ORVADM_TYPE_GENERIC_13}) {
        // The codes are ints and the tables are indexed by an unsigned size. Since the function is
        // evaluated at compile time for kTables, a code outside the 20 slots, a negative one
        // included, stops the build instead of writing past a table.
        const auto type = static_cast<std::size_t>(code);
        // All nine slots are set in this loop because no later block writes to these four types.
        // Type 9, for example, gets the same nine handlers as type 2; giving one of them a
        // provider of its own means assigning its slots after this loop, where the later write
        // wins.
        t.child_types[type] = orvadm_get_child_types;
        t.state[type] = orvadm_get_state;
        t.props[type] = orvadm_get_props;
        t.children[type] = orvadm_get_children;
        t.primaries[type] = orvadm_get_primaries;
        t.current_primary[type] = orvadm_get_current_primary;
        t.poss_mastered[type] = orvadm_get_poss_mastered;
        t.affiliates[type] = orvadm_get_affiliates;
        t.is_child[type] = orvadm_is_child;
    }
    // The types without an is-child test of their own take the generic one.
    for (int code : {ORVADM_TYPE_CNODE, ORVADM_TYPE_TRANSPORT, ORVADM_TYPE_PRIVATE_NC, ORVADM_TYPE_ENDPOINT}) {
        // This sets only the ninth slot of the four types; their blocks further down fill the
        // other eight and leave this one alone. Dropping a type from the list would leave its
        // is-child slot null, with no error from the compiler.
        t.is_child[static_cast<std::size_t>(code)] = orvadm_is_child;
    }
    // The cluster (1): every resource is its child.
    t.state[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_state;
    // The cluster fills all nine slots with handlers of its own and depends on neither loop above.
    t.props[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_props;
    t.child_types[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_child_types;
    t.children[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_children;
    t.primaries[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_primaries;
    t.current_primary[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_current_primary;
    t.poss_mastered[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_poss_mastered;
    t.affiliates[ORVADM_TYPE_CLUSTER] = orvadm_get_cluster_affiliates;
    // The is-child table is indexed by the parent's type, so this handler answers when the cluster
    // is the parent in the question, not when it is the child.
    t.is_child[ORVADM_TYPE_CLUSTER] = orvadm_is_cluster_child;
    // The cluster node (5); its is-child slot holds the generic handler.
    t.state[ORVADM_TYPE_CNODE] = orvadm_get_cnode_state;
    // Eight slots are set in this block. The ninth was filled by the is-child loop, and an
    // assignment added here would replace it, since this code runs later.
    t.props[ORVADM_TYPE_CNODE] = orvadm_get_cnode_props;
    t.child_types[ORVADM_TYPE_CNODE] = orvadm_get_cnode_child_types;
    t.children[ORVADM_TYPE_CNODE] = orvadm_get_cnode_children;
    t.primaries[ORVADM_TYPE_CNODE] = orvadm_get_cnode_primaries;
    t.current_primary[ORVADM_TYPE_CNODE] = orvadm_get_cnode_current_primary;
    t.poss_mastered[ORVADM_TYPE_CNODE] = orvadm_get_cnode_poss_mastered;
    t.affiliates[ORVADM_TYPE_CNODE] = orvadm_get_cnode_affiliates;
    // The logical host (6).
    t.state[ORVADM_TYPE_LHOST] = orvadm_get_lhost_state;
    // Unlike the cluster node, the logical host has its own is-child test, so its block sets nine
    // slots and the type is absent from the is-child loop.
    t.props[ORVADM_TYPE_LHOST] = orvadm_get_lhost_props;
    t.child_types[ORVADM_TYPE_LHOST] = orvadm_get_lhost_child_types;
    t.children[ORVADM_TYPE_LHOST] = orvadm_get_lhost_children;
    t.primaries[ORVADM_TYPE_LHOST] = orvadm_get_lhost_primaries;
    t.current_primary[ORVADM_TYPE_LHOST] = orvadm_get_lhost_current_primary;
    t.poss_mastered[ORVADM_TYPE_LHOST] = orvadm_get_lhost_poss_mastered;
    t.affiliates[ORVADM_TYPE_LHOST] = orvadm_get_lhost_affiliates;
    t.is_child[ORVADM_TYPE_LHOST] = orvadm_is_lhost_child;
    // The parallel service (4) and its replicas (15), the volume manager (8)
    // and its per-node access (10), the public network controllers (11) and
    // their adapters (16).
    t.state[ORVADM_TYPE_PARALLEL_SVC] = orvadm_get_parallel_svc_state;
    // The six types of this group follow one pattern of nine assignments, is-child included, so
    // none of them appears in the loops above. A type moved out of the group without its is-child
    // line would have to join the is-child loop.
    t.props[ORVADM_TYPE_PARALLEL_SVC] = orvadm_get_parallel_svc_props;
    t.child_types[ORVADM_TYPE_PARALLEL_SVC] = orvadm_get_parallel_svc_child_types;
    t.children[ORVADM_TYPE_PARALLEL_SVC] = orvadm_get_parallel_svc_children;
    t.primaries[ORVADM_TYPE_PARALLEL_SVC] = orvadm_get_parallel_svc_primaries;
    t.current_primary[ORVADM_TYPE_PARALLEL_SVC] = orvadm_get_parallel_svc_current_primary;
    t.poss_mastered[ORVADM_TYPE_PARALLEL_SVC] = orvadm_get_parallel_svc_poss_mastered;
    t.affiliates[ORVADM_TYPE_PARALLEL_SVC] = orvadm_get_parallel_svc_affiliates;
    t.is_child[ORVADM_TYPE_PARALLEL_SVC] = orvadm_is_parallel_svc_child;
    t.state[ORVADM_TYPE_SRVC_REPLICA] = orvadm_get_srvc_replica_state;
    t.props[ORVADM_TYPE_SRVC_REPLICA] = orvadm_get_srvc_replica_props;
    t.child_types[ORVADM_TYPE_SRVC_REPLICA] = orvadm_get_srvc_replica_child_types;
    t.children[ORVADM_TYPE_SRVC_REPLICA] = orvadm_get_srvc_replica_children;
    t.primaries[ORVADM_TYPE_SRVC_REPLICA] = orvadm_get_srvc_replica_primaries;
    t.current_primary[ORVADM_TYPE_SRVC_REPLICA] = orvadm_get_srvc_replica_current_primary;
    t.poss_mastered[ORVADM_TYPE_SRVC_REPLICA] = orvadm_get_srvc_replica_poss_mastered;
    t.affiliates[ORVADM_TYPE_SRVC_REPLICA] = orvadm_get_srvc_replica_affiliates;
    t.is_child[ORVADM_TYPE_SRVC_REPLICA] = orvadm_is_srvc_replica_child;
    // Types 8 and 10 have handler names that differ only by "access", and their slots are
    // independent: children of type 8 come from orvadm_get_cvm_children, those of type 10 from
    // orvadm_get_cvm_access_children. Nothing falls back from one to the other.
    t.state[ORVADM_TYPE_CVM] = orvadm_get_cvm_state;
    t.props[ORVADM_TYPE_CVM] = orvadm_get_cvm_props;
    t.child_types[ORVADM_TYPE_CVM] = orvadm_get_cvm_child_types;
    t.children[ORVADM_TYPE_CVM] = orvadm_get_cvm_children;
    t.primaries[ORVADM_TYPE_CVM] = orvadm_get_cvm_primaries;
    t.current_primary[ORVADM_TYPE_CVM] = orvadm_get_cvm_current_primary;
    t.poss_mastered[ORVADM_TYPE_CVM] = orvadm_get_cvm_poss_mastered;
    t.affiliates[ORVADM_TYPE_CVM] = orvadm_get_cvm_affiliates;
    t.is_child[ORVADM_TYPE_CVM] = orvadm_is_cvm_child;
    t.state[ORVADM_TYPE_CVM_ACCESS] = orvadm_get_cvm_access_state;
    t.props[ORVADM_TYPE_CVM_ACCESS] = orvadm_get_cvm_access_props;
    t.child_types[ORVADM_TYPE_CVM_ACCESS] = orvadm_get_cvm_access_child_types;
    t.children[ORVADM_TYPE_CVM_ACCESS] = orvadm_get_cvm_access_children;
    t.primaries[ORVADM_TYPE_CVM_ACCESS] = orvadm_get_cvm_access_primaries;
    t.current_primary[ORVADM_TYPE_CVM_ACCESS] = orvadm_get_cvm_access_current_primary;
    t.poss_mastered[ORVADM_TYPE_CVM_ACCESS] = orvadm_get_cvm_access_poss_mastered;
    t.affiliates[ORVADM_TYPE_CVM_ACCESS] = orvadm_get_cvm_access_affiliates;
    t.is_child[ORVADM_TYPE_CVM_ACCESS] = orvadm_is_cvm_access_child;
    // The controllers (11) and the adapters (16) are likewise separate sets, so a change to a
    // handler in one slot leaves the other type's answers as they are.
    t.state[ORVADM_TYPE_PUBLIC_NC] = orvadm_get_public_nc_state;
    t.props[ORVADM_TYPE_PUBLIC_NC] = orvadm_get_public_nc_props;
    t.child_types[ORVADM_TYPE_PUBLIC_NC] = orvadm_get_public_nc_child_types;
    t.children[ORVADM_TYPE_PUBLIC_NC] = orvadm_get_public_nc_children;
    t.primaries[ORVADM_TYPE_PUBLIC_NC] = orvadm_get_public_nc_primaries;
    t.current_primary[ORVADM_TYPE_PUBLIC_NC] = orvadm_get_public_nc_current_primary;
    t.poss_mastered[ORVADM_TYPE_PUBLIC_NC] = orvadm_get_public_nc_poss_mastered;
    t.affiliates[ORVADM_TYPE_PUBLIC_NC] = orvadm_get_public_nc_affiliates;
    t.is_child[ORVADM_TYPE_PUBLIC_NC] = orvadm_is_public_nc_child;
    t.state[ORVADM_TYPE_PNC_ADAPTER] = orvadm_get_pnc_adapter_state;
    t.props[ORVADM_TYPE_PNC_ADAPTER] = orvadm_get_pnc_adapter_props;
    t.child_types[ORVADM_TYPE_PNC_ADAPTER] = orvadm_get_pnc_adapter_child_types;
    t.children[ORVADM_TYPE_PNC_ADAPTER] = orvadm_get_pnc_adapter_children;
    t.primaries[ORVADM_TYPE_PNC_ADAPTER] = orvadm_get_pnc_adapter_primaries;
    t.current_primary[ORVADM_TYPE_PNC_ADAPTER] = orvadm_get_pnc_adapter_current_primary;
    t.poss_mastered[ORVADM_TYPE_PNC_ADAPTER] = orvadm_get_pnc_adapter_poss_mastered;
    t.affiliates[ORVADM_TYPE_PNC_ADAPTER] = orvadm_get_pnc_adapter_affiliates;
    t.is_child[ORVADM_TYPE_PNC_ADAPTER] = orvadm_is_pnc_adapter_child;
    // The private network controllers (12), the SCI switches (7) and their
    // ports (14); their is-child slots hold the generic handler.
    t.state[ORVADM_TYPE_PRIVATE_NC] = orvadm_get_private_nc_state;
    // Each of these three blocks has eight assignments; an is-child line is left out on purpose of
    // the pattern, because the loop near the top has already set that slot.
    t.props[ORVADM_TYPE_PRIVATE_NC] = orvadm_get_private_nc_props;
    t.child_types[ORVADM_TYPE_PRIVATE_NC] = orvadm_get_private_nc_child_types;
    t.children[ORVADM_TYPE_PRIVATE_NC] = orvadm_get_private_nc_children;
    t.primaries[ORVADM_TYPE_PRIVATE_NC] = orvadm_get_private_nc_primaries;
    t.current_primary[ORVADM_TYPE_PRIVATE_NC] = orvadm_get_private_nc_current_primary;
    t.poss_mastered[ORVADM_TYPE_PRIVATE_NC] = orvadm_get_private_nc_poss_mastered;
    t.affiliates[ORVADM_TYPE_PRIVATE_NC] = orvadm_get_private_nc_affiliates;
    t.state[ORVADM_TYPE_TRANSPORT] = orvadm_get_transport_state;
    t.props[ORVADM_TYPE_TRANSPORT] = orvadm_get_transport_props;
    t.child_types[ORVADM_TYPE_TRANSPORT] = orvadm_get_transport_child_types;
    t.children[ORVADM_TYPE_TRANSPORT] = orvadm_get_transport_children;
    t.primaries[ORVADM_TYPE_TRANSPORT] = orvadm_get_transport_primaries;
    t.current_primary[ORVADM_TYPE_TRANSPORT] = orvadm_get_transport_current_primary;
    t.poss_mastered[ORVADM_TYPE_TRANSPORT] = orvadm_get_transport_poss_mastered;
    t.affiliates[ORVADM_TYPE_TRANSPORT] = orvadm_get_transport_affiliates;
    t.state[ORVADM_TYPE_ENDPOINT] = orvadm_get_endpoint_state;
    t.props[ORVADM_TYPE_ENDPOINT] = orvadm_get_endpoint_props;
    t.child_types[ORVADM_TYPE_ENDPOINT] = orvadm_get_endpoint_child_types;
    t.children[ORVADM_TYPE_ENDPOINT] = orvadm_get_endpoint_children;
    t.primaries[ORVADM_TYPE_ENDPOINT] = orvadm_get_endpoint_primaries;
    t.current_primary[ORVADM_TYPE_ENDPOINT] = orvadm_get_endpoint_current_primary;
    t.poss_mastered[ORVADM_TYPE_ENDPOINT] = orvadm_get_endpoint_poss_mastered;
    t.affiliates[ORVADM_TYPE_ENDPOINT] = orvadm_get_endpoint_affiliates;
    // The finished tables are returned by value, so nothing can alter them through the local copy
    // once kTables holds them.
    return t;
}

// Declaring this constexpr forces the whole fill to happen at compile time. The tables are
// therefore ready before any code of the library runs, and being constant they can be read from
// several Java threads without a lock. A step in make_tables that is not a constant expression
// fails to build here.
constexpr DispatchTables kTables = make_tables();

}  // namespace

extern "C" {

// The JVM finds this function by its exported name, which encodes the package, class and method;
// renaming either side alone leaves the Java method unbound. The first argument of entry picks the
// query and the type picks the slot: for type 6 the state slot holds orvadm_get_lhost_state.
JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getResourceState(JNIEnv *env, jobject self,
                                                                                         jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_state, env, self, kTables, type, name);
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getResourceProperty(JNIEnv *env, jobject self,
                                                                                            jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_property, env, self, kTables, type, name);
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getChildTypes(JNIEnv *env, jobject self,
                                                                                      jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_child_types, env, self, kTables, type, name);
}

// This asks for the child resources themselves, where getChildTypes asks for their types; the two
// use separate tables, so a type needs a handler in both.
JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getChildResources(JNIEnv *env, jobject self,
                                                                                          jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_children, env, self, kTables, type, name);
}

// The tables also hold a current_primary handler per type, but no entry point here is named for
// it; this one passes get_primaries the whole set of tables, not a single column.
JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getPrimaries(JNIEnv *env, jobject self,
                                                                                     jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_primaries, env, self, kTables, type, name);
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getPossiblyMastered(JNIEnv *env, jobject self,
                                                                                            jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_poss_mastered, env, self, kTables, type, name);
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getAffiliates(JNIEnv *env, jobject self,
                                                                                      jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_affiliates, env, self, kTables, type, name);
}

// Two type and name pairs go through here instead of one. The parent's pair comes first, in the
// place where the other entry points pass the resource's own type, and it selects the handler.
// Both pairs have the same C++ types, so swapping them would compile and ask the reverse question:
// with parent type 6 and child type 1, orvadm_is_lhost_child is the handler, and swapped it would
// be orvadm_is_cluster_child.
JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_isChildResource(
    JNIEnv *env, jobject self, jint parent_type, jstring parent_name, jint child_type, jstring child_name) {
    return orv::bridge::entry(orv::bridge::is_child, env, self, kTables, parent_type, parent_name, child_type,
                              child_name);
}

}  // extern "C"
