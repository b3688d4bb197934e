// The JNI entry points of ORVResource, bound to the library's constant
// dispatch tables: one table per query, 20 slots indexed by type code.
#include <jni.h>

#include "native/bridge.hpp"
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
    return t;
}

constexpr DispatchTables kTables = make_tables();

constexpr const char *kModule = "ORVResourceImp";

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getResourceState(JNIEnv *env, jobject self,
                                                                                         jint type, jstring name) {
    return orv::jni::guarded(kModule, [&] { return orv::bridge::get_state(env, self, kTables, type, name); });
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getResourceProperty(JNIEnv *env, jobject self,
                                                                                            jint type, jstring name) {
    return orv::jni::guarded(kModule, [&] { return orv::bridge::get_property(env, self, kTables, type, name); });
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getChildTypes(JNIEnv *env, jobject self,
                                                                                      jint type, jstring name) {
    return orv::jni::guarded(kModule, [&] { return orv::bridge::get_child_types(env, self, kTables, type, name); });
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getChildResources(JNIEnv *env, jobject self,
                                                                                          jint type, jstring name) {
    return orv::jni::guarded(kModule, [&] { return orv::bridge::get_children(env, self, kTables, type, name); });
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getPrimaries(JNIEnv *env, jobject self,
                                                                                     jint type, jstring name) {
    return orv::jni::guarded(kModule, [&] { return orv::bridge::get_primaries(env, self, kTables, type, name); });
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getPossiblyMastered(JNIEnv *env, jobject self,
                                                                                            jint type, jstring name) {
    return orv::jni::guarded(kModule,
                             [&] { return orv::bridge::get_poss_mastered(env, self, kTables, type, name); });
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getAffiliates(JNIEnv *env, jobject self,
                                                                                      jint type, jstring name) {
    return orv::jni::guarded(kModule, [&] { return orv::bridge::get_affiliates(env, self, kTables, type, name); });
}

JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_isChildResource(JNIEnv *env, jobject self,
                                                                                        jint parent_type,
                                                                                        jstring parent_name,
                                                                                        jint child_type,
                                                                                        jstring child_name) {
    return orv::jni::guarded(kModule, [&] {
        return orv::bridge::is_child(env, self, kTables, parent_type, parent_name, child_type, child_name);
    });
}

}  // extern "C"
