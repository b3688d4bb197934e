#include "native/jni_util.hpp"

#include "platform/message.hpp"

namespace orv::jni {

Utf::Utf(JNIEnv *env, jstring s) : env_(env), str_(s), chars_(nullptr) {
    if (s != nullptr) chars_ = env->GetStringUTFChars(s, nullptr);
}

void Utf::release() {
    if (chars_ != nullptr) env_->ReleaseStringUTFChars(str_, chars_);
    chars_ = nullptr;
}

namespace {

void put3(std::string &out, unsigned int cp) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

void put_latin1(std::string &out, unsigned char b) {
    out.push_back(static_cast<char>(0xC0 | (b >> 6)));
    out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
}

bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string to_modified_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char b = p[i];
        if (b == 0) {  // NUL is C0 80 in modified UTF-8
            put_latin1(out, 0);
            out.back() = static_cast<char>(0x80);
            ++i;
        } else if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && is_cont(p[i + 1])) {
            out.append(reinterpret_cast<const char *>(p + i), 2);
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && is_cont(p[i + 1]) && is_cont(p[i + 2])) {
            unsigned int cp = ((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) {
                put_latin1(out, b);  // overlong or a lone surrogate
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
                put_latin1(out, b);
                ++i;
            } else {
                cp -= 0x10000;
                put3(out, 0xD800 + (cp >> 10));
                put3(out, 0xDC00 + (cp & 0x3FF));
                i += 4;
            }
        } else {
            put_latin1(out, b);
            ++i;
        }
    }
    return out;
}

jstring new_string(JNIEnv *env, const char *text) {
    if (text == nullptr) text = "";
    const char *p = text;
    while (*p != '\0' && static_cast<unsigned char>(*p) < 0x80) ++p;
    if (*p == '\0') return env->NewStringUTF(text);  // plain ASCII
    return env->NewStringUTF(to_modified_utf8(text).c_str());
}

jmethodID method(JNIEnv *env, jclass cls, const char *module, const char *name, const char *signature) {
    jmethodID id = cls != nullptr ? env->GetMethodID(cls, name, signature) : nullptr;
    if (id == nullptr) {
        if (env->ExceptionCheck()) env->ExceptionClear();
        orv::message("ORV:: %s: Error getting %s method.\n", module, name);
    }
    return id;
}

void report_internal_error(const char *module) { orv::message("ORV:: %s: Internal error.\n", module); }

}  // namespace orv::jni
