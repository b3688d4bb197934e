// Fuzz target for the pattern compiler and matcher. The first byte picks
// what the rest is:
//   0, 1  pattern NUL subject: compile, then run every matcher (the
//         backtracker, the simulation, the DFA path forwards and backwards,
//         the backward scan from the end, the required-literal prefilter
//         and the automatic choice), which must agree exactly and answer
//         inside the subject; the DFA runs again on its kept states, and
//         once more with room for only a few states, so that it empties its
//         cache as it goes; also the C form. Mode 1 repeats the subject to
//         make it long. The subject is cut so that instructions x length
//         stays bounded: a program of thousands of instructions (nested
//         counted repetition) gets a subject of about a thousand bytes.
//   2     pattern NUL edits: compile, change bytes of the block (pairs of
//         offset, value), then search: a damaged block must not crash.
//   3     raw bytes taken for a compiled block of exactly that size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regcmp/regcmp.hpp"
#include "platform/regcmp/regcmp_program.hpp"

namespace {

using orv::re::Captures;
using orv::re::prog::Engine;

constexpr Engine kEngines[] = {Engine::kBacktrack, Engine::kSimulate,  Engine::kDfa,
                               Engine::kReverse,   Engine::kPrefilter, Engine::kAuto};

constexpr std::size_t kMaxSubject = 4096;
// Every matcher's work is bounded by instructions x subject bytes; the
// subject of one input is cut to keep that product (and so the time of one
// input, the simulation being the slowest) within this.
constexpr std::size_t kMaxWork = 1u << 20;

struct Result {
    bool matched = false;
    std::size_t start = 0, end = 0;
    Captures caps;
};

Result run(Engine e, const char *block, std::size_t size, std::string_view subject) {
    Result r;
    r.matched = orv::re::prog::search_with(e, block, size, subject, &r.start, &r.end, &r.caps);
    if (r.matched) {
        if (r.start > r.end || r.end > subject.size()) __builtin_trap();
        for (const auto &c : r.caps.value) {
            if (c && (c->data() < subject.data() || c->data() + c->size() > subject.data() + subject.size())) {
                __builtin_trap();
            }
        }
    }
    return r;
}

void same(const Result &a, const Result &b) {
    if (a.matched != b.matched) __builtin_trap();
    if (!a.matched) return;
    if (a.start != b.start || a.end != b.end) __builtin_trap();
    for (int n = 0; n < orv::re::kReturnValues; ++n) {
        if (a.caps.value[n].has_value() != b.caps.value[n].has_value()) __builtin_trap();
        if (a.caps.value[n] && a.caps.value[n]->data() != b.caps.value[n]->data()) __builtin_trap();
        if (a.caps.value[n] && a.caps.value[n]->size() != b.caps.value[n]->size()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] & 3;
    std::string_view rest(reinterpret_cast<const char *>(data + 1), size - 1);

    if (mode == 3) {
        std::vector<char> block(rest.begin(), rest.end());
        std::string_view subject = "abc 123 xyz\n\x80\xff";
        for (Engine e : kEngines) run(e, block.data(), block.size(), subject);
        return 0;
    }

    std::size_t cut = rest.find('\0');
    std::string_view pattern = rest.substr(0, cut);
    std::string_view tail = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (tail.size() > kMaxSubject) tail = tail.substr(0, kMaxSubject);
    char *block = orv::re::compile(pattern);
    if (block == nullptr) return 0;
    const std::size_t bsize = orv::re::compiled_size(block);
    if (bsize == 0 || bsize > orv::re::kMaxBlock) __builtin_trap();

    if (mode == 2) {
        for (std::size_t k = 0; k + 2 < tail.size(); k += 3) {
            std::size_t at = (static_cast<unsigned char>(tail[k]) << 8 | static_cast<unsigned char>(tail[k + 1])) %
                             bsize;
            block[at] = tail[k + 2];
        }
        std::string_view subject = "aaaa bbbb 1234 ]-[ \n zzzz";
        for (Engine e : kEngines) run(e, block, bsize, subject);
        std::free(block);
        return 0;
    }

    orv::re::prog::View view;
    if (!orv::re::prog::open_block(block, bsize, view)) __builtin_trap();
    const std::size_t longest = std::max<std::size_t>(256, kMaxWork / (std::size_t{view.head->ninst} + 1));
    std::string long_subject;
    if (mode == 1) {
        while (long_subject.size() < kMaxSubject && !tail.empty()) long_subject.append(tail);
        tail = long_subject;
    }
    if (tail.size() > longest) tail = tail.substr(0, longest);
    Result a = run(Engine::kBacktrack, block, bsize, tail);
    for (Engine e : kEngines) same(a, run(e, block, bsize, tail));
    same(a, run(Engine::kDfa, block, bsize, tail));  // on the states kept from before
    {
        const std::size_t old = orv::re::prog::set_dfa_memory(6 * 1024);
        same(a, run(Engine::kDfa, block, bsize, tail));
        same(a, run(Engine::kReverse, block, bsize, tail));
        orv::re::prog::set_dfa_memory(old);
    }

    // The C form on the text up to the first NUL, into 256-byte buffers.
    std::string text(tail.substr(0, tail.find('\0')));
    char buffers[orv::re::kReturnValues][256];
    char *ret[orv::re::kReturnValues];
    for (int n = 0; n < orv::re::kReturnValues; ++n) {
        buffers[n][0] = '\0';
        ret[n] = buffers[n];
    }
    const char *loc1 = nullptr;
    const char *after = orv_regex(block, text.c_str(), &loc1, ret, sizeof buffers[0]);
    if (after != nullptr) {
        if (loc1 < text.c_str() || loc1 > after || after > text.c_str() + text.size()) __builtin_trap();
        for (auto &buf : buffers) {
            if (std::memchr(buf, '\0', sizeof buf) == nullptr) __builtin_trap();
        }
    }
    std::free(block);
    return 0;
}
