// What the matchers share: the subject, per-call memory, where a match may
// start, and the entry of each matcher (regcmp_backtrack.cpp,
// regcmp_pike.cpp, regcmp_dfa.cpp; regcmp_match.cpp chooses among them).
// Internal to the pattern matcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/regcmp/regcmp_program.hpp"

namespace orv::re::engine {

using Pos = std::int32_t;
inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Subject {
    const unsigned char *s;
    std::size_t len;
};

// Memory for one call: a small buffer on the stack, malloc beyond it.
class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch() { std::free(heap_); }
    // One zeroed area of `bytes`, valid until the next call; null when out
    // of memory.
    void *get(std::size_t bytes) {
        bytes = (bytes + 15) & ~std::size_t{15};
        if (bytes <= sizeof local_) {
            std::memset(local_, 0, bytes);
            return local_;
        }
        std::free(heap_);
        heap_ = std::calloc(1, bytes);
        return heap_;
    }

private:
    alignas(16) unsigned char local_[4096];
    void *heap_ = nullptr;
};

// A stack of 64-bit entries that grows on the heap.
class JobStack {
public:
    JobStack() = default;
    JobStack(const JobStack &) = delete;
    JobStack &operator=(const JobStack &) = delete;
    ~JobStack() {
        if (data_ != local_) std::free(data_);
    }
    bool push(std::uint64_t v) {
        if (n_ == cap_ && !grow()) return false;
        data_[n_++] = v;
        return true;
    }
    bool empty() const { return n_ == 0; }
    std::uint64_t pop() { return data_[--n_]; }
    void clear() { n_ = 0; }

private:
    bool grow() {
        std::size_t cap = cap_ * 2;
        auto *d = static_cast<std::uint64_t *>(std::malloc(cap * sizeof(std::uint64_t)));
        if (d == nullptr) return false;
        std::memcpy(d, data_, n_ * sizeof(std::uint64_t));
        if (data_ != local_) std::free(data_);
        data_ = d;
        cap_ = cap;
        return true;
    }
    std::uint64_t local_[256];
    std::uint64_t *data_ = local_;
    std::size_t n_ = 0;
    std::size_t cap_ = 256;
};

// The entries the backtracker and the simulation keep on a JobStack: an
// instruction to go on at, with a position; or, marked by the top bit of
// the pc half, a capture slot to put back to its old value.
inline std::uint64_t job(std::uint32_t pc, Pos pos) {
    return (std::uint64_t{pc} << 32) | static_cast<std::uint32_t>(pos);
}
inline std::uint64_t restore(std::uint32_t slot, Pos old) {
    return (std::uint64_t{0x80000000u | slot} << 32) | static_cast<std::uint32_t>(old);
}

// Does instruction `in` take the byte c?
inline bool takes(const prog::View &v, const prog::Inst &in, unsigned char c) {
    switch (in.op) {
    case prog::kByte:
        return c == in.arg;
    case prog::kAny:
        return c != '\n';
    case prog::kClass:
        return in.x < v.head->nclass && v.cls[in.x].has(c);
    default:
        return false;
    }
}

// May a match start at pos? (Its first byte must be a possible one.)
inline bool may_start(const prog::Header &h, Subject subj, std::size_t pos) {
    if ((h.flags & prog::kFirstKnown) == 0) return true;
    return pos < subj.len && h.first.has(subj.s[pos]);
}

// The first position at or after pos where a match may start, or kNone.
inline std::size_t next_start(const prog::Header &h, Subject subj, std::size_t pos) {
    if (pos > subj.len) return kNone;
    if ((h.flags & prog::kAnchored) != 0) return pos == 0 && may_start(h, subj, 0) ? 0 : kNone;
    const std::size_t plen = h.prefix_len;
    if (plen > 0) {
        if (subj.len < plen) return kNone;
        const unsigned char *s = subj.s;
        const std::size_t last = subj.len - plen;
        while (pos <= last) {
            const void *hit = std::memchr(s + pos, h.prefix[0], last - pos + 1);
            if (hit == nullptr) return kNone;
            pos = static_cast<std::size_t>(static_cast<const unsigned char *>(hit) - s);
            if (std::memcmp(s + pos + 1, h.prefix + 1, plen - 1) == 0) return pos;
            ++pos;
        }
        return kNone;
    }
    if ((h.flags & prog::kFirstKnown) != 0) {
        while (pos < subj.len && !h.first.has(subj.s[pos])) ++pos;
        return pos < subj.len ? pos : kNone;
    }
    return pos;
}

// Does the subject hold the literal every match contains? (memchr for one
// byte, memmem for more: far faster than any matcher at saying no.)
inline bool has_needed(const prog::Header &h, Subject subj) {
    if (h.need_len == 0) return true;
    if (subj.len < h.need_len) return false;
    if (h.need_len == 1) return std::memchr(subj.s, h.need[0], subj.len) != nullptr;
    return ::memmem(subj.s, subj.len, h.need, h.need_len) != nullptr;
}

// Where a matcher looks: matches starting at `from` or later (only at
// `from` when `one_start`), and when `until` is set, only matches that end
// exactly there (the DFA has already found that end).
struct Window {
    std::size_t from = 0;
    bool one_start = false;
    std::size_t until = kNone;
};

// What the backtracker and the simulation hold for one call: the block,
// the subject and the call's memory. Only the forward program runs in
// them; anything from rev_start on counts as outside the program.
class ForwardRun {
public:
    ForwardRun(const prog::View &v, Subject subj) : v_(v), h_(*v.head), subj_(subj), n_(v.head->rev_start) {}
    ForwardRun(const ForwardRun &) = delete;
    ForwardRun &operator=(const ForwardRun &) = delete;

protected:
    const prog::View &v_;
    const prog::Header &h_;
    Subject subj_;
    std::size_t n_;  // instructions of the forward program
    Scratch scratch_;
};

enum class Found { kNo, kYes, kGaveUp };

// The bit-state backtracker: fills caps (the block's nslots entries) with
// the first match in the window. Its bitmap takes one bit per join
// instruction and position of the window, which the caller keeps small.
// kGaveUp when it took max_steps instructions without an answer, or ran
// out of memory; then another matcher must do the work.
Found backtrack(const prog::View &v, Subject subj, const Window &w, Pos *caps, std::size_t max_steps = kNone);

// The Pike simulation: the same answer as the backtracker, in memory that
// does not grow with the subject.
bool simulate(const prog::View &v, Subject subj, const Window &w, Pos *caps);

// The forward DFA: whether the subject holds a match and where the match
// the other matchers would report ends. kGaveUp when it has no memory for
// the states of one step, or with `bail` when it fills its cache with
// states it hardly uses again (nearly one new state a byte); then another
// matcher must do the work. Its states are kept per thread for the next
// call on the same block.
Found dfa_end(const prog::View &v, Subject subj, std::size_t &end, bool bail = false);

// The reverse DFA: the smallest position from which the pattern matches
// up to exactly `end` (given the end of the leftmost match, where it
// starts); kNo when there is none.
Found dfa_start(const prog::View &v, Subject subj, std::size_t end, std::size_t &start, bool bail = false);

}  // namespace orv::re::engine
