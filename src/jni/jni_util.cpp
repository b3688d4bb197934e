#include "jni/jni_util.hpp"

#include <algorithm>
#include <iterator>
#include <memory>

#include "jni/java_text.hpp"
#include "platform/message.hpp"

namespace orv::jni {

Utf::Utf(JNIEnv *env, jstring s) : text_(nullptr) {
    // With NUL kept as C0 80 the bytes hold no zero, so the C string reaches to the end of the
    // name. If the copy fails, text_ stays null and the exception stays pending.
    if (s != nullptr && string_bytes(env, s, bytes_, true)) text_ = bytes_.c_str();
}

void Utf::release() {
    text_ = nullptr;
    // Swapping with an empty string gives the memory back at once, whereas clear() may keep the
    // capacity.
    std::string().swap(bytes_);
}

bool string_bytes(JNIEnv *env, jstring s, std::string &out, bool keep_nul_form) {
    jsize n = env->GetStringLength(s);
    jchar small[256];
    std::unique_ptr<jchar[]> big;
    jchar *units = small;
    // Up to 256 units fit the stack buffer; longer strings go to the heap, where exhausted memory
    // throws.
    if (n > static_cast<jsize>(std::size(small))) {
        big.reset(new jchar[static_cast<std::size_t>(n)]);
        units = big.get();
    }
    env->GetStringRegion(s, 0, n, units);
    if (env->ExceptionCheck()) return false;
    out = from_java_units(units, static_cast<std::size_t>(n), keep_nul_form);
    return true;
}

jstring new_string(JNIEnv *env, const char *text) {
    if (text == nullptr) text = "";
    std::string_view s(text);
    if (plain_ascii(s)) return env->NewStringUTF(text);
    return env->NewStringUTF(to_modified_utf8(s).c_str());
}

jstring new_string(JNIEnv *env, const std::string &text) {
    // A text holding NUL is not plain, so it takes the conversion below and c_str() does not cut
    // it short.
    if (plain_ascii(text)) return env->NewStringUTF(text.c_str());
    return env->NewStringUTF(to_modified_utf8(text).c_str());
}

// The copy supplies the terminator that a view need not have.
jstring new_string(JNIEnv *env, std::string_view text) { return new_string(env, std::string(text)); }

bool MethodCache::find(JNIEnv *env, jclass cls, jmethodID *ids) {
    if (cls == nullptr) {
        for (std::size_t k = 0; k < count_; ++k) ids[k] = nullptr;
        return false;
    }
    // Pairs with the release store at the end of find: a reader that sees the new count also sees
    // the ids and class of each entry below it.
    std::size_t used = used_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < used; ++i) {
        jclass kept = entries_[i].cls.load(std::memory_order_acquire);
        // Two references to one class can differ as pointers, so the JVM has to compare them.
        if (kept != nullptr && env->IsSameObject(kept, cls)) {
            std::copy(entries_[i].ids, entries_[i].ids + count_, ids);
            return true;
        }
    }
    bool all = true;
    for (std::size_t k = 0; k < count_; ++k) {
        ids[k] = env->GetMethodID(cls, methods_[k].name, methods_[k].signature);
        if (ids[k] == nullptr) {
            // Cleared before the next turn, because GetMethodID must not be called with an
            // exception pending.
            if (env->ExceptionCheck()) env->ExceptionClear();
            all = false;
        }
    }
    if (!all) return false;
    std::lock_guard<std::mutex> lock(adding_);
    std::size_t n = used_.load(std::memory_order_relaxed);
    // Another thread may have added the class between the unlocked search and the lock. The ids
    // looked up above are already in the caller's array, so nothing needs copying.
    for (std::size_t i = 0; i < n; ++i)
        if (env->IsSameObject(entries_[i].cls.load(std::memory_order_relaxed), cls)) return true;  // kept meanwhile
    if (n == kClasses) return true;  // full: this class is looked up at every call
    auto global = static_cast<jclass>(env->NewGlobalRef(cls));
    if (global == nullptr) return true;  // out of memory: not kept
    // The order matters: ids first, then the class, then the count, so that no reader can match an
    // entry whose ids are unfinished.
    std::copy(ids, ids + count_, entries_[n].ids);
    entries_[n].cls.store(global, std::memory_order_release);
    used_.store(n + 1, std::memory_order_release);
    return true;
}

jmethodID Callback::find(JNIEnv *env, jclass cls) {
    jmethodID id = nullptr;
    if (cache_.find(env, cls, &id)) return id;
    orv::message("ORV:: %s: Error getting %s method.\n", module_, method_[0].name);
    return nullptr;
}

void report_internal_error(const char *module) { orv::message("ORV:: %s: Internal error.\n", module); }

}  // namespace orv::jni
