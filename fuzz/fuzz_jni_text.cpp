// Fuzz target of the conversions between the bytes the library reads (any
// bytes: status command output, configuration values, log messages) and the
// modified UTF-8 of Java strings: to_modified_utf8, on the way to every
// callback, and from_java_units, on the way back from Java. Besides what
// the sanitizers catch, it checks their promises: the Java form is
// well-formed modified UTF-8 whatever the bytes (lone escape surrogates
// aside), each valid UTF-8 sequence is its character and every other byte
// its escape surrogate U+DC00 + byte, and any bytes come back unchanged from
// the round trip.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jni/java_text.hpp"
#include "modified_utf8.hpp"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "promise broken: %s\n", what);
        std::abort();
    }
}

// The characters of the bytes as the library means them: each valid UTF-8
// sequence one character, every other byte U+DC00 + its value.
std::u16string meant(std::string_view s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    std::size_t n = s.size();
    std::u16string out;
    for (std::size_t i = 0; i < n;) {
        unsigned char b = p[i];
        unsigned int cp = b, len = 1;
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && fuzz::cont(p[i + 1])) {
            cp = ((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && fuzz::cont(p[i + 1]) && fuzz::cont(p[i + 2])) {
            unsigned int v = ((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) cp = v, len = 3;
        } else if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && fuzz::cont(p[i + 1]) && fuzz::cont(p[i + 2]) &&
                   fuzz::cont(p[i + 3])) {
            unsigned int v = ((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                             (p[i + 3] & 0x3Fu);
            if (v >= 0x10000 && v <= 0x10FFFF) cp = v, len = 4;
        }
        if (len == 1 && b >= 0x80) cp = 0xDC00u + b;
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::string java = orv::jni::to_modified_utf8(bytes);
    std::u16string units;
    check(fuzz::java_units(java, units), "the Java form is well-formed modified UTF-8");
    check(units == meant(bytes), "each UTF-8 sequence is its character, every other byte its Latin-1 character");
    std::basic_string<jchar> java_units(units.begin(), units.end());
    check(orv::jni::from_java_units(java_units.data(), java_units.size()) == bytes, "any bytes come back unchanged");
    return 0;
}
