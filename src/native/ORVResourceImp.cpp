// The JNI entry points of ORVResource, bound to the library's constant
// dispatch tables: one table per query, 20 slots indexed by type code.
#include <jni.h>

#include "native/bridge.hpp"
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
    for (int type : {ORVADM_TYPE_CNODE, ORVADM_TYPE_TRANSPORT, ORVADM_TYPE_PRIVATE_NC, ORVADM_TYPE_ENDPOINT}) {
        t.is_child[type] = orvadm_is_child;
    }
#define ORV_FILL_SLOTS(type, prefix)                                       \
    t.state[type] = orvadm_get_##prefix##_state;                           \
    t.props[type] = orvadm_get_##prefix##_props;                           \
    t.child_types[type] = orvadm_get_##prefix##_child_types;               \
    t.children[type] = orvadm_get_##prefix##_children;                     \
    t.primaries[type] = orvadm_get_##prefix##_primaries;                   \
    t.current_primary[type] = orvadm_get_##prefix##_current_primary;       \
    t.poss_mastered[type] = orvadm_get_##prefix##_poss_mastered;           \
    t.affiliates[type] = orvadm_get_##prefix##_affiliates;
    // The cluster (1): every resource is its child.
    ORV_FILL_SLOTS(ORVADM_TYPE_CLUSTER, cluster)
    t.is_child[ORVADM_TYPE_CLUSTER] = orvadm_is_cluster_child;
    // The cluster node (5); its is-child slot holds the generic handler.
    ORV_FILL_SLOTS(ORVADM_TYPE_CNODE, cnode)
    // The logical host (6).
    ORV_FILL_SLOTS(ORVADM_TYPE_LHOST, lhost)
    t.is_child[ORVADM_TYPE_LHOST] = orvadm_is_lhost_child;
    // The parallel service (4) and its replicas (15), the volume manager (8)
    // and its per-node access (10), the public network controllers (11) and
    // their adapters (16).
    ORV_FILL_SLOTS(ORVADM_TYPE_PARALLEL_SVC, parallel_svc)
    t.is_child[ORVADM_TYPE_PARALLEL_SVC] = orvadm_is_parallel_svc_child;
    ORV_FILL_SLOTS(ORVADM_TYPE_SRVC_REPLICA, srvc_replica)
    t.is_child[ORVADM_TYPE_SRVC_REPLICA] = orvadm_is_srvc_replica_child;
    ORV_FILL_SLOTS(ORVADM_TYPE_CVM, cvm)
    t.is_child[ORVADM_TYPE_CVM] = orvadm_is_cvm_child;
    ORV_FILL_SLOTS(ORVADM_TYPE_CVM_ACCESS, cvm_access)
    t.is_child[ORVADM_TYPE_CVM_ACCESS] = orvadm_is_cvm_access_child;
    ORV_FILL_SLOTS(ORVADM_TYPE_PUBLIC_NC, public_nc)
    t.is_child[ORVADM_TYPE_PUBLIC_NC] = orvadm_is_public_nc_child;
    ORV_FILL_SLOTS(ORVADM_TYPE_PNC_ADAPTER, pnc_adapter)
    t.is_child[ORVADM_TYPE_PNC_ADAPTER] = orvadm_is_pnc_adapter_child;
    // The private network controllers (12), the SCI switches (7) and their
    // ports (14); their is-child slots hold the generic handler.
    ORV_FILL_SLOTS(ORVADM_TYPE_PRIVATE_NC, private_nc)
    ORV_FILL_SLOTS(ORVADM_TYPE_TRANSPORT, transport)
    ORV_FILL_SLOTS(ORVADM_TYPE_ENDPOINT, endpoint)
#undef ORV_FILL_SLOTS
    return t;
}

constexpr DispatchTables kTables = make_tables();

}  // namespace

extern "C" {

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

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getChildResources(JNIEnv *env, jobject self,
                                                                                           jint type, jstring name) {
    return orv::bridge::entry(orv::bridge::get_children, env, self, kTables, type, name);
}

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

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_isChildResource(
    JNIEnv *env, jobject self, jint parent_type, jstring parent_name, jint child_type, jstring child_name) {
    return orv::bridge::entry(orv::bridge::is_child, env, self, kTables, parent_type, parent_name, child_type,
                              child_name);
}

}  // extern "C"
