#include "jni/java_text.hpp"

#include <cstdint>
#include <cstring>

namespace orv::jni {

namespace {

// Needs cp between 0x800 and 0xFFFF and does not refuse surrogates, which modified UTF-8 stores in
// three bytes each. The stray byte FF, for example, arrives as U+DCFF and leaves as ED B3 BF.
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
        // Stops without deciding; the byte loop below goes over this block again and gives the
        // answer.
        if (((w | (w - kOnes)) & kTops) != 0) break;
    }
    // Also takes the last bytes that do not fill a block. Subtracting one as unsigned makes NUL
    // wrap to a huge value, so a single comparison rejects both NUL and 0x80 upwards.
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
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) {
                put_stray(out, b);  // overlong or a lone surrogate
                ++i;
            } else {
                put3(out, cp);
                i += 3;
            }
        } else if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && is_cont(p[i + 1]) && is_cont(p[i + 2]) && is_cont(p[i + 3])) {
            unsigned int cp = ((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                              (p[i + 3] & 0x3Fu);
            if (cp < 0x10000 || cp > 0x10FFFF) {
                put_stray(out, b);
                ++i;
            } else {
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

namespace {

// The leading units that are plain ASCII (1 to 0x7F) as their bytes into
// out, four at a time; answers how many. A unit is out of range when it has
// a bit above 0x7F set, or when it is 0, which subtracting one from every
// unit shows as a borrow into the unit's top bit.
std::size_t ascii_units(const jchar *units, std::size_t n, char *out) {
    constexpr std::uint64_t kOnes = 0x0001000100010001u, kHigh = 0xFF80FF80FF80FF80u, kTops = 0x8000800080008000u;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t w;
        std::memcpy(&w, units + i, 8);
        if ((w & kHigh) != 0 || ((w - kOnes) & ~w & kTops) != 0) break;
        // The low byte of each unit, in order (the units are read in the
        // machine's order, so the bytes are written in it too).
        std::uint32_t b = static_cast<std::uint32_t>((w & 0xFFu) | ((w >> 8) & 0xFF00u) | ((w >> 16) & 0xFF0000u) |
                                                     ((w >> 24) & 0xFF000000u));
        std::memcpy(out + i, &b, 4);
    }
    for (; i < n && units[i] - 1u < 0x7Fu; ++i) out[i] = static_cast<char>(units[i]);
    return i;
}

}  // namespace

std::string from_java_units(const jchar *units, std::size_t n, bool keep_nul_form) {
    std::string out(n, '\0');
    std::size_t i = ascii_units(units, n, out.data());  // plain ASCII: one byte each
    out.resize(i);
    if (i == n) return out;
    out.reserve(n + (n - i) * 2);
    for (; i < n; ++i) {
        unsigned int u = units[i];
        if (u == 0) {
            if (keep_nul_form)
                out.append("\xC0\x80");
            else
                out.push_back('\0');
        } else if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            unsigned int cp = 0x10000u + ((u - 0xD800u) << 10) + (units[i + 1] - 0xDC00u);
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out.push_back(static_cast<char>(u - 0xDC00u));  // the stray byte it stands for
        } else {
            put3(out, u);
        }
    }
    return out;
}

}  // namespace orv::jni
