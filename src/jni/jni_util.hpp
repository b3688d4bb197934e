// The JNI mechanisms every native method uses: the bytes of Java strings,
// Java strings made safely from any bytes (java_text.hpp converts),
// callback lookup (once per class, one callback or a list of them), and the
// check after each callback.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "kit/c_entry.hpp"

namespace orv::jni {

// The text of a Java string as the bytes the library reads and writes
// (string_bytes, NUL kept in its two-byte form, so that a name holding
// U+0000 names nothing rather than its first part), as a C string that
// lives until release() or the end of the owner's scope. A null Java string
// gives a null pointer.
class Utf {
public:
    Utf(JNIEnv *env, jstring s);
    Utf(const Utf &) = delete;
    Utf &operator=(const Utf &) = delete;
    const char *get() const { return text_; }
    explicit operator bool() const { return text_ != nullptr; }
    void release();

private:
    const char *text_;
    std::string bytes_;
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

// The bytes of a non-null Java string (from_java_units of its units, read
// with GetStringRegion) into out; false when the JVM could not hand them
// over (an exception is then pending).
bool string_bytes(JNIEnv *env, jstring s, std::string &out, bool keep_nul_form = false);

// A new Java string, or null when the JVM could not make one (an exception
// is then pending). Of a C string up to its NUL (null taken as empty), or of
// every byte of a text (NUL kept, stray bytes as their escape surrogates).
jstring new_string(JNIEnv *env, const char *text);
jstring new_string(JNIEnv *env, const std::string &text);
jstring new_string(JNIEnv *env, std::string_view text);

// The method ids of a fixed list of instance methods, looked up once per
// class: the classes whose every method was found are kept, each under a
// global reference, so their ids stay valid. A class that lacks a method is
// looked up again at every call (nothing is kept of it), so whatever the
// caller prints about a missing method is printed each time, as without the
// cache. At most kClasses classes are kept for the life of the process;
// any further class is looked up at every call. Lookups on several threads
// go on together; adding a class takes a lock.
class MethodCache {
public:
    struct Method {
        const char *name;
        const char *signature;
    };
    static constexpr std::size_t kMethods = 8;
    static constexpr std::size_t kClasses = 4;

    // The list must outlive the cache (a static table).
    template <std::size_t N>
    explicit MethodCache(const Method (&methods)[N]) : methods_(methods), count_(N) {
        static_assert(N <= kMethods, "more methods than an entry holds");
    }
    MethodCache(const MethodCache &) = delete;
    MethodCache &operator=(const MethodCache &) = delete;

    // Fills ids[0..count) with the ids of the methods on cls, in list
    // order; true when every one was found. A missing one is null, with its
    // NoSuchMethodError cleared. Every method is looked up even after a
    // missing one.
    bool find(JNIEnv *env, jclass cls, jmethodID *ids);

private:
    struct Entry {
        std::atomic<jclass> cls{nullptr};  // set once its ids are written
        jmethodID ids[kMethods] = {};
    };
    const Method *methods_;
    std::size_t count_;
    Entry entries_[kClasses];
    std::atomic<std::size_t> used_{0};
    std::mutex adding_;
};

// One callback of a native method, its id looked up once per class through
// a MethodCache of its own. When the class lacks the method, prints
// "ORV:: <module>: Error getting <name> method.\n" (at every call, as nothing
// is kept of such a class), clears the pending NoSuchMethodError (failures
// are reported by the native method's result, never by an exception) and
// answers null.
class Callback {
public:
    // The strings must outlive the callback (literals).
    Callback(const char *module, const char *name, const char *signature)
        : module_(module), method_{{name, signature}}, cache_(method_) {}
    Callback(const Callback &) = delete;
    Callback &operator=(const Callback &) = delete;

    jmethodID find(JNIEnv *env, jclass cls);

private:
    const char *module_;
    MethodCache::Method method_[1];
    MethodCache cache_;
};

// True when the last callback left a Java exception pending: the native
// method then makes no further callbacks and returns 0, leaving the
// exception for its Java caller.
inline bool failed(JNIEnv *env) { return env->ExceptionCheck() == JNI_TRUE; }

// Prints "ORV:: <module>: Internal error.\n" for a native method that had
// to stop on a C++ exception.
void report_internal_error(const char *module);

// Runs the body of a native method through the library's one boundary
// (orv::c_entry): a C++ exception (memory exhausted) must never unwind into
// the JVM, so it is reported as an internal error of the module and becomes
// the method's failure result (0 for the resource queries, -1 for the event
// methods).
template <typename Body>
jint guarded(const char *module, Body &&body, jint failure = 0) noexcept {
    return orv::c_entry(failure, static_cast<Body &&>(body), [module] { report_internal_error(module); });
}

}  // namespace orv::jni
