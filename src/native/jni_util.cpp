/*
 * Converts text between Java's UTF-16 strings and native bytes, and looks up Java method ids.
 * Bytes that are not valid UTF-8 travel through Java as surrogates DC80 to DCFF and turn back into
 * the same bytes on return. Plain ASCII takes a short path in both directions. The method cache is
 * read without a lock and extended under one, so its stores must keep their order.
 */
#include "native/jni_util.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/message.hpp"

namespace orv::jni {

Utf::Utf(JNIEnv *env, jstring s) : text_(nullptr) {
    // NUL stays in its two-byte form, so c_str() is not cut short at an embedded one. A null
    // string or a failed read leaves text_ null.
    if (s != nullptr && string_bytes(env, s, bytes_, true)) text_ = bytes_.c_str();
}

void Utf::release() {
    text_ = nullptr;
    // Swapping with an empty string gives up the buffer, which clear() need not do.
    std::string().swap(bytes_);
}

namespace {

// Takes values up to 0xFFFF, surrogates included: 0x20AC becomes E2 82 AC.
void put3(std::string &out, unsigned int cp) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

// A byte that is not part of a valid sequence: its escape surrogate.
void put_stray(std::string &out, unsigned char b) { put3(out, 0xDC00u + b); }

bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

bool plain_ascii(std::string_view text) {
    // Eight bytes at a time: a byte is NUL or not ASCII when it has its top
    // bit set or when subtracting one borrows into the top bit.
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kTops = 0x8080808080808080u;
    const char *p = text.data();
    std::size_t n = text.size(), i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        // A borrow can spill into a neighbouring byte only when the word already holds a NUL, so a
        // clean word is never refused.
        if (((w | (w - kOnes)) & kTops) != 0) break;
    }
    // Checks the tail, or finds the offending byte after a break. Subtracting 1 wraps NUL to a
    // huge value, so one comparison refuses both 0 and 0x80 upwards.
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) - 1u >= 0x7Fu) return false;
    return true;
}

std::string to_modified_utf8(std::string_view text) {
    if (plain_ascii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char b = p[i];
        if (b == 0) {  // NUL is C0 80 in modified UTF-8
            out.append("\xC0\x80");
            ++i;
        } else if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && is_cont(p[i + 1])) {
            out.append(reinterpret_cast<const char *>(p + i), 2);
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && is_cont(p[i + 1]) && is_cont(p[i + 2])) {
            unsigned int cp = ((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            // Only the lead byte is consumed; its continuation bytes then come round as strays
            // too. ED A0 80 becomes DCED, DCA0, DC80, so no byte is lost.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) {
                put_stray(out, b);  // overlong or a lone surrogate
                ++i;
            } else {
                put3(out, cp);
                i += 3;
            }
        } else if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && is_cont(p[i + 1]) && is_cont(p[i + 2]) &&
                   is_cont(p[i + 3])) {
            unsigned int cp = ((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                              (p[i + 3] & 0x3Fu);
            if (cp < 0x10000 || cp > 0x10FFFF) {
                put_stray(out, b);
                ++i;
            } else {
                // Modified UTF-8 has no four-byte form, so the character is written as a surrogate
                // pair of three bytes each: 1F600 leaves F600, giving D83D and DE00.
                cp -= 0x10000;
                put3(out, 0xD800 + (cp >> 10));
                put3(out, 0xDC00 + (cp & 0x3FF));
                i += 4;
            }
        } else {
            put_stray(out, b);
            ++i;
        }
    }
    return out;
}

std::string from_java_units(const jchar *units, std::size_t n, bool keep_nul_form) {
    std::size_t i = 0;
    while (i < n && units[i] - 1u < 0x7Fu) ++i;  // plain ASCII: one byte each
    std::string out(i, '\0');
    for (std::size_t k = 0; k < i; ++k) out[k] = static_cast<char>(units[k]);
    if (i == n) return out;
    // Room for three bytes for each remaining unit, the most one can need; a pair takes four for
    // two units.
    out.reserve(n + (n - i) * 2);
    for (; i < n; ++i) {
        unsigned int u = units[i];
        if (u == 0) {
            if (keep_nul_form) out.append("\xC0\x80");
            else out.push_back('\0');
        } else if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Joins the pair: D83D DE00 gives 1F600, written F0 9F 98 80. The extra step of i
            // below skips the low half.
            unsigned int cp = 0x10000u + ((u - 0xD800u) << 10) + (units[i + 1] - 0xDC00u);
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out.push_back(static_cast<char>(u - 0xDC00u));  // the stray byte it stands for
        } else {
            // Unpaired surrogates outside the stray range also end up here, in three-byte form.
            put3(out, u);
        }
    }
    return out;
}

bool string_bytes(JNIEnv *env, jstring s, std::string &out, bool keep_nul_form) {
    jsize n = env->GetStringLength(s);
    // Strings of up to 256 units need no heap buffer.
    jchar small[256];
    std::unique_ptr<jchar[]> big;
    jchar *units = small;
    if (n > static_cast<jsize>(std::size(small))) {
        big.reset(new jchar[static_cast<std::size_t>(n)]);
        units = big.get();
    }
    env->GetStringRegion(s, 0, n, units);
    // The exception stays pending for the caller, and out is left unchanged.
    if (env->ExceptionCheck()) return false;
    out = from_java_units(units, static_cast<std::size_t>(n), keep_nul_form);
    return true;
}

jstring new_string(JNIEnv *env, const char *text) {
    if (text == nullptr) text = "";
    std::string_view s(text);
    // ASCII without NUL is the same in modified UTF-8, so the text is passed on without a copy.
    if (plain_ascii(s)) return env->NewStringUTF(text);
    return env->NewStringUTF(to_modified_utf8(s).c_str());
}

jmethodID method(JNIEnv *env, jclass cls, const char *module, const char *name, const char *signature) {
    jmethodID id = cls != nullptr ? env->GetMethodID(cls, name, signature) : nullptr;
    if (id == nullptr) {
        // A failed lookup leaves a Java exception pending, which must be cleared before further
        // JNI calls are made.
        if (env->ExceptionCheck()) env->ExceptionClear();
        orv::message("ORV:: %s: Error getting %s method.\n", module, name);
    }
    return id;
}

bool MethodCache::find(JNIEnv *env, jclass cls, jmethodID *ids) {
    if (cls == nullptr) {
        for (std::size_t k = 0; k < count_; ++k) ids[k] = nullptr;
        return false;
    }
    // Pairs with the release store at the end, so entries below this count are seen complete.
    std::size_t used = used_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < used; ++i) {
        jclass kept = entries_[i].cls.load(std::memory_order_acquire);
        if (kept != nullptr && env->IsSameObject(kept, cls)) {
            std::copy(entries_[i].ids, entries_[i].ids + count_, ids);
            return true;
        }
    }
    bool all = true;
    for (std::size_t k = 0; k < count_; ++k) {
        // The loop goes on after a miss, so ids holds each method that was found and null for the
        // others, even when the result is false.
        ids[k] = env->GetMethodID(cls, methods_[k].name, methods_[k].signature);
        if (ids[k] == nullptr) {
            if (env->ExceptionCheck()) env->ExceptionClear();
            all = false;
        }
    }
    if (!all) return false;
    std::lock_guard<std::mutex> lock(adding_);
    std::size_t n = used_.load(std::memory_order_relaxed);
    // Another thread may have added the class between the search above and taking the lock; a
    // second entry would waste a slot and a global reference.
    for (std::size_t i = 0; i < n; ++i)
        if (env->IsSameObject(entries_[i].cls.load(std::memory_order_relaxed), cls)) return true;  // kept meanwhile
    if (n == kClasses) return true;  // full: this class is looked up at every call
    // A local reference ends with the native call. The global one also keeps the class loaded, and
    // with it the cached ids valid.
    auto global = static_cast<jclass>(env->NewGlobalRef(cls));
    if (global == nullptr) return true;  // out of memory: not kept
    std::copy(ids, ids + count_, entries_[n].ids);
    // The ids are written before the class and the count is raised last, so a reader without the
    // lock never copies half-filled ids.
    entries_[n].cls.store(global, std::memory_order_release);
    used_.store(n + 1, std::memory_order_release);
    return true;
}

void report_internal_error(const char *module) { orv::message("ORV:: %s: Internal error.\n", module); }

}  // namespace orv::jni
