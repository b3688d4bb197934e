// JNI helpers of the event methods. They differ from the resource bridge in
// three ways: a failure is -1 (0 means success), a missing callback is
// reported by each method's own message rather than per method name, and
// texts may hold any bytes, NUL included.
#pragma once

#include <jni.h>

#include "jni/jni_util.hpp"

namespace orv::event {

// The signature of a setter of one String; callbacks are looked up with
// orv::jni::MethodCache.
inline constexpr const char *kStringSetter = "(Ljava/lang/String;)V";

// Java strings of any bytes (NUL kept, stray bytes as their escape
// surrogates): the JNI layer's own.
using orv::jni::new_string;

// Runs the body of an event method; a C++ exception (memory exhausted)
// never reaches the JVM and becomes the failure result -1.
template <typename Body>
jint guarded(const char *module, Body &&body) noexcept {
    return orv::jni::guarded(module, static_cast<Body &&>(body), -1);
}

}  // namespace orv::event
