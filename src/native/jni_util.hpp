// The JNI mechanisms every native method uses: owned UTF strings, Java
// strings made safely from any bytes, callback lookup with the library's
// message, and the check after each callback.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace orv::jni {

// The characters of a Java string, from GetStringUTFChars, released exactly
// once when the owner goes out of scope. A null Java string gives a null
// pointer and nothing to release.
class Utf {
public:
    Utf(JNIEnv *env, jstring s);
    Utf(const Utf &) = delete;
    Utf &operator=(const Utf &) = delete;
    ~Utf() { release(); }
    const char *get() const { return chars_; }
    explicit operator bool() const { return chars_ != nullptr; }
    void release();

private:
    JNIEnv *env_;
    jstring str_;
    const char *chars_;
};

// A local reference deleted when the owner goes out of scope, so callbacks
// made in a loop never exhaust the JVM's local reference capacity.
template <typename T>
class Local {
public:
    Local(JNIEnv *env, T ref) : env_(env), ref_(ref) {}
    Local(const Local &) = delete;
    Local &operator=(const Local &) = delete;
    ~Local() {
        if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
    }
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    JNIEnv *env_;
    T ref_;
};

// Text as modified UTF-8, the encoding NewStringUTF requires: valid UTF-8 is
// kept (characters above U+FFFF become surrogate pairs), and every byte that
// is not part of a valid sequence is taken as the Latin-1 character of that
// value. Configuration files and command output may hold any bytes.
std::string to_modified_utf8(std::string_view text);

// A new Java string of the text (null pointer taken as empty), or null when
// the JVM could not make one (an exception is then pending).
jstring new_string(JNIEnv *env, const char *text);

// Looks up an instance method on the class. When it is missing, prints
// "ORV:: <module>: Error getting <name> method.\n", clears the pending
// NoSuchMethodError (failures are reported by the native method's result,
// never by an exception) and returns null.
jmethodID method(JNIEnv *env, jclass cls, const char *module, const char *name, const char *signature);

// True when the last callback left a Java exception pending: the native
// method then makes no further callbacks and returns 0, leaving the
// exception for its Java caller.
inline bool failed(JNIEnv *env) { return env->ExceptionCheck() == JNI_TRUE; }

// Prints "ORV:: <module>: Internal error.\n" for a native method that had
// to stop on a C++ exception.
void report_internal_error(const char *module);

}  // namespace orv::jni

namespace orv::jni {

// Runs the body of a native method; a C++ exception (memory exhausted) must
// never unwind into the JVM, so it becomes the method's failure result (0
// for the resource queries, -1 for the event methods).
template <typename Body>
jint guarded(const char *module, Body &&body, jint failure = 0) noexcept {
    try {
        return body();
    } catch (...) {
        orv::jni::report_internal_error(module);
        return failure;
    }
}

}  // namespace orv::jni
