// The resource query bridge: the logic of the eight native methods of
// ORVResource, over a set of dispatch tables. The library's entry points
// (ORVResourceImp.cpp) run it over its constant tables, the test bridge's
// over scripted ones, each entry point one line through entry().
#pragma once

#include <jni.h>

#include <array>

#include "jni/jni_util.hpp"
#include "orvadm/providers.h"

namespace orv::bridge {

template <typename Fn>
using Table = std::array<Fn, ORVADM_TYPE_SLOTS>;

// Nine tables of 20 slots, indexed by resource type code; an empty slot is
// a null pointer.
struct DispatchTables {
    Table<orvadm_state_fn> state;
    Table<orvadm_props_fn> props;
    Table<orvadm_child_types_fn> child_types;
    Table<orvadm_rsrcs_fn> children;
    Table<orvadm_rsrcs_fn> primaries;
    Table<orvadm_rsrc_fn> current_primary;
    Table<orvadm_rsrcs_fn> poss_mastered;
    Table<orvadm_rsrcs_fn> affiliates;
    Table<orvadm_is_child_fn> is_child;
};

// The module the bridge's messages name.
inline constexpr const char *kModule = "ORVResourceImp";

jint get_state(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring name);
jint get_property(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring name);
jint get_child_types(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring name);
jint get_children(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring name);
jint get_primaries(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring name);
jint get_poss_mastered(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring name);
jint get_affiliates(JNIEnv *env, jobject self, const DispatchTables &t, jint type, jstring name);
jint is_child(JNIEnv *env, jobject self, const DispatchTables &t, jint parent_type, jstring parent_name,
              jint child_type, jstring child_name);

// The body of a JNI entry point of ORVResource: query over the tables with
// the method's arguments, guarded so that a C++ exception never reaches the
// JVM (it answers 0 after the internal error line).
template <typename Query, typename... Args>
jint entry(Query query, JNIEnv *env, jobject self, const DispatchTables &t, Args... args) noexcept {
    return jni::guarded(kModule, [&] { return query(env, self, t, args...); });
}

}  // namespace orv::bridge
