// What the fuzz targets of Java text share: a reader of modified UTF-8 as
// NewStringUTF takes it, so a target can prove that what goes to Java is
// well-formed whatever bytes the library read.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

inline bool cont(unsigned char b) { return (b & 0xC0) == 0x80; }

// The UTF-16 units of a modified UTF-8 text, or false when it is not
// well-formed (zero bytes, four-byte or overlong forms, unpaired surrogates
// other than the escapes U+DC80 to U+DCFF of stray bytes).
inline bool java_units(std::string_view s, std::u16string &units) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    std::size_t n = s.size();
    units.clear();
    for (std::size_t i = 0; i < n;) {
        unsigned char b = p[i];
        unsigned int unit;
        if (b == 0) return false;
        if (b < 0x80) {
            unit = b;
            i += 1;
        } else if (b >= 0xC0 && b <= 0xDF && i + 1 < n && cont(p[i + 1])) {
            unit = ((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
            if (unit < 0x80 && unit != 0) return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && cont(p[i + 1]) && cont(p[i + 2])) {
            unit = ((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            if (unit < 0x800) return false;
            i += 3;
        } else {
            return false;
        }
        units.push_back(static_cast<char16_t>(unit));
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF, low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        if (low && (units[i] < 0xDC80 || units[i] > 0xDCFF)) return false;
        if (high) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

}  // namespace fuzz
