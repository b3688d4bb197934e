// Defines the eight JNI entry points of ORVResource over a DispatchTables
// constant. The library expands it once over its own tables
// (ORVResourceImp.cpp); the test bridge over scripted ones.
#pragma once

#include <jni.h>

#include "native/bridge.hpp"
#include "jni/jni_util.hpp"

// Expands into eight exported C functions whose names follow the JNI naming scheme, which is how
// the JVM finds them for the Java class's native methods; a change of package, class or method
// name in Java must be repeated here. Each one hands its arguments and TABLES_CONSTANT to its
// query in orv::bridge, inside jni::guarded because a C++ exception must not unwind into the JVM.
// Expand it at global scope, once per library, since a second expansion defines the same symbols
// again. The argument is pasted into each body, so it must name a DispatchTables visible there.
// Inside the macro a // comment would swallow the lines joined after it.
#define ORVADM_DEFINE_ORVRESOURCE_ENTRIES(TABLES_CONSTANT)                                                    \
    extern "C" {                                                                                              \
    JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getResourceState(                 \
        JNIEnv *env, jobject self, jint type, jstring name) {                                                 \
        return orv::jni::guarded("ORVResourceImp",                                                            \
                                 [&] { return orv::bridge::get_state(env, self, TABLES_CONSTANT, type, name); }); \
    }                                                                                                         \
    JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getResourceProperty(              \
        JNIEnv *env, jobject self, jint type, jstring name) {                                                 \
        return orv::jni::guarded(                                                                             \
            "ORVResourceImp", [&] { return orv::bridge::get_property(env, self, TABLES_CONSTANT, type, name); }); \
    }                                                                                                         \
    JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getChildTypes(                    \
        JNIEnv *env, jobject self, jint type, jstring name) {                                                 \
        return orv::jni::guarded(                                                                             \
            "ORVResourceImp", [&] { return orv::bridge::get_child_types(env, self, TABLES_CONSTANT, type, name); }); \
    }                                                                                                         \
    JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getChildResources(                \
        JNIEnv *env, jobject self, jint type, jstring name) {                                                 \
        return orv::jni::guarded(                                                                             \
            "ORVResourceImp", [&] { return orv::bridge::get_children(env, self, TABLES_CONSTANT, type, name); }); \
    }                                                                                                         \
    JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getPrimaries(                     \
        JNIEnv *env, jobject self, jint type, jstring name) {                                                 \
        return orv::jni::guarded(                                                                             \
            "ORVResourceImp", [&] { return orv::bridge::get_primaries(env, self, TABLES_CONSTANT, type, name); }); \
    }                                                                                                         \
    JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getPossiblyMastered(              \
        JNIEnv *env, jobject self, jint type, jstring name) {                                                 \
        return orv::jni::guarded("ORVResourceImp", [&] {                                                      \
            return orv::bridge::get_poss_mastered(env, self, TABLES_CONSTANT, type, name);                    \
        });                                                                                                   \
    }                                                                                                         \
    JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_getAffiliates(                    \
        JNIEnv *env, jobject self, jint type, jstring name) {                                                 \
        return orv::jni::guarded(                                                                             \
            "ORVResourceImp", [&] { return orv::bridge::get_affiliates(env, self, TABLES_CONSTANT, type, name); }); \
    }                                                                                                         \
    JNIEXPORT jint JNICALL Java_com_quoin_orv_admin_server_util_ORVResource_isChildResource(                  \
        JNIEnv *env, jobject self, jint parent_type, jstring parent_name, jint child_type, jstring child_name) { \
        return orv::jni::guarded("ORVResourceImp", [&] {                                                      \
            return orv::bridge::is_child(env, self, TABLES_CONSTANT, parent_type, parent_name, child_type,    \
                                         child_name);                                                         \
        });                                                                                                   \
    }                                                                                                         \
    }
