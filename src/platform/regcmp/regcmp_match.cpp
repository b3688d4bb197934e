// The choice of matcher, and the entry points. Every matcher runs the
// compiled program (regcmp_program.hpp) and gives the same answer: the
// first match, in the program's priority order, at the leftmost starting
// position.
//
//  - A subject without the literal every match contains is turned away
//    first (memchr/memmem).
//  - The bit-state backtracker (regcmp_backtrack.cpp) takes short subjects,
//    and long ones with few starts to try when captures are wanted, while
//    its bitmap is small, the program has few splits (counted repetition
//    expands into many) and it answers within a few steps per
//    subject byte; it gives up beyond that.
//  - Otherwise the DFA (regcmp_dfa.cpp) finds the match without captures
//    (a pattern ending in $ only backwards from the end); the backtracker,
//    or the Pike simulation (regcmp_pike.cpp) when the match is too long
//    for its bitmap, then finds the captures within the match. When the
//    DFA runs out of memory, or builds a new state at nearly every byte
//    (thousands of instructions, all busy), the backtracker does the whole
//    search if its bitmap and its work bound fit, else the simulation.
//
// None of them recurses; their scratch space belongs to the call (the
// DFA's states are kept per thread).
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/regcmp/regcmp.hpp"
#include "platform/regcmp/regcmp_engine.hpp"
#include "platform/regcmp/regcmp_program.hpp"

namespace orv::re {
namespace {

using engine::Found;
using engine::Pos;
using engine::Subject;
using engine::Window;

// The backtracker runs on the whole subject only while instructions x
// (length + 1) stays within this (RE2's bound, 256 Kbit), which bounds its
// bitmap and its work; beyond it, the DFA finds the match first.
inline constexpr std::size_t kBitStateBits = std::size_t{256} * 1024;
// Inside a match the DFA found (one start, a known end) the backtracker
// takes the captures when its bitmap, join instructions x (length + 1)
// bits, fits 1 Mbit (128 KiB); the simulation beyond.
inline constexpr std::size_t kWindowBits = std::size_t{1024} * 1024;
// Subjects up to this long go to the backtracker directly; on longer ones
// a warm DFA is faster unless the starts to try are few.
inline constexpr std::size_t kShortSubject = 256;
// The backtracker goes first only for programs with at most this many
// splits: each is a choice it may come back to at every position, and the
// hundreds of an expanded counted repetition cost far more than one DFA
// pass. Log patterns have a handful.
inline constexpr std::size_t kDirectSplits = 32;
// When it goes first, it may take this many steps per subject byte (and a
// few more per call) before it gives up and the DFA does the search: on
// log lines it needs one or two, so giving up costs at most a small
// multiple of the DFA pass that follows.
inline constexpr std::size_t kDirectStepsPerByte = 8;
inline constexpr std::size_t kDirectSteps = 64;

// A DFA that builds a state at nearly every byte hands the whole search to
// the backtracker while instructions x (length + 1) stays within this: the
// backtracker's worst case then costs about what the DFA's building does
// (which, for a program whose states stop changing once every instruction
// is busy, ends after about as many bytes as the program has
// instructions, so on longer subjects the DFA goes on).
inline constexpr std::size_t kHandOverWork = 16u << 20;

// Does the backtracker's bitmap stay small for the whole subject?
bool fits_whole(const prog::View &v, Subject subj) {
    return std::size_t{v.head->rev_start} * (subj.len + 1) <= kBitStateBits;
}
// And for a window of the subject from one start to a known end?
bool fits_window(const prog::View &v, std::size_t from, std::size_t until) {
    return std::size_t{v.head->njoin} * (until - from + 1) <= kWindowBits;
}

// The whole search when the DFA handed it over: the backtracker (its work
// is bounded by instructions x positions, as that of a DFA building a
// state per byte is, at a smaller constant), else the simulation.
bool without_dfa(const prog::View &v, Subject subj, Pos *slots) {
    Found b = engine::backtrack(v, subj, Window{}, slots);
    if (b != Found::kGaveUp) return b == Found::kYes;
    return engine::simulate(v, subj, Window{}, slots);
}

// Long subjects: the DFA finds the match, then the captures are looked for
// inside it only. With `reverse`, a pattern that ended with $ is scanned
// backwards from the end only: every match ends there, so the leftmost
// start where the reversed program matches is the match. With `hand_over`
// the DFA gives up when it builds a state at nearly every byte and the
// backtracker can take the whole subject.
bool through_dfa(const prog::View &v, Subject subj, bool want_captures, bool reverse, bool hand_over, Pos *slots) {
    const std::uint8_t flags = v.head->flags;
    const bool bail = hand_over && fits_window(v, 0, subj.len) &&
                      std::size_t{v.head->rev_start} * (subj.len + 1) <= kHandOverWork;
    std::size_t end = subj.len, start = 0;
    Found f = Found::kYes;
    if (reverse && (flags & prog::kEndAnchored) != 0 && (flags & prog::kAnchored) == 0) {
        f = engine::dfa_start(v, subj, end, start, bail);
        if (f == Found::kNo) return false;
    } else {
        f = engine::dfa_end(v, subj, end, bail);
        if (f == Found::kNo) return false;
        if (f == Found::kYes && (flags & prog::kAnchored) == 0) {
            f = engine::dfa_start(v, subj, end, start, bail);
            if (f == Found::kNo) f = Found::kGaveUp;  // the block disagrees with itself
        }
    }
    if (f == Found::kGaveUp || start > end) {
        return bail ? without_dfa(v, subj, slots) : engine::simulate(v, subj, Window{}, slots);
    }
    if (!want_captures) {
        slots[0] = static_cast<Pos>(start);
        slots[1] = static_cast<Pos>(end);
        return true;
    }
    Window w{start, true, end};
    if (fits_window(v, start, end)) {
        Found b = engine::backtrack(v, subj, w, slots);
        if (b != Found::kGaveUp) return b == Found::kYes;
    }
    return engine::simulate(v, subj, w, slots);
}

// Runs the search; on a match fills slots (the block's nslots entries).
bool run(prog::Engine engine, const prog::View &v, std::string_view subject, bool want_captures, Pos *slots) {
    if (subject.size() >= static_cast<std::size_t>(INT32_MAX)) return false;
    Subject subj{reinterpret_cast<const unsigned char *>(subject.data()), subject.size()};
    want_captures = want_captures && v.head->nslots > 2;
    if (engine == prog::Engine::kAuto || engine == prog::Engine::kPrefilter) {
        if (!engine::has_needed(*v.head, subj)) return false;
    }
    if (engine == prog::Engine::kAuto) {
        // The backtracker tries each starting position in turn: on a long
        // subject that pays only when starts are few (a literal prefix to
        // look for, or ^) and captures are wanted anyway.
        const bool few_starts = v.head->prefix_len > 0 || (v.head->flags & prog::kAnchored) != 0;
        if (v.head->nsplit <= kDirectSplits && fits_whole(v, subj) &&
            (subj.len <= kShortSubject || (want_captures && few_starts))) {
            const std::size_t steps = kDirectStepsPerByte * (subj.len + 1) + kDirectSteps;
            Found b = engine::backtrack(v, subj, Window{}, slots, steps);
            if (b != Found::kGaveUp) return b == Found::kYes;
        }
        return through_dfa(v, subj, want_captures, true, true, slots);
    }
    switch (engine) {
    case prog::Engine::kBacktrack:
        return engine::backtrack(v, subj, Window{}, slots) == Found::kYes;
    case prog::Engine::kSimulate:
    case prog::Engine::kPrefilter:
        return engine::simulate(v, subj, Window{}, slots);
    default:
        return through_dfa(v, subj, want_captures, engine == prog::Engine::kReverse, false, slots);
    }
}

// The text of return value n, if its group took part in the match.
bool value_of(const prog::View &v, const Pos *slots, int n, std::size_t size, std::size_t &from, std::size_t &len) {
    std::uint8_t s = v.head->slot_of[n];
    if (s == prog::kNoSlot) return false;
    Pos a = slots[s], b = slots[s + 1];
    if (a < 0 || b < a || static_cast<std::size_t>(b) > size) return false;
    from = static_cast<std::size_t>(a);
    len = static_cast<std::size_t>(b - a);
    return true;
}

}  // namespace

namespace prog {

bool search_with(Engine engine, const char *compiled, std::size_t avail, std::string_view subject, std::size_t *start,
                 std::size_t *end, Captures *caps) {
    prog::View v;
    if (!prog::open_block(compiled, avail, v)) return false;
    Pos slots[prog::kMaxSlots];
    if (!run(engine, v, subject, caps != nullptr, slots)) return false;
    if (start != nullptr) *start = static_cast<std::size_t>(slots[0]);
    if (end != nullptr) *end = static_cast<std::size_t>(slots[1]);
    if (caps != nullptr) {
        for (int n = 0; n < prog::kGroups; ++n) {
            std::size_t from = 0, len = 0;
            if (value_of(v, slots, n, subject.size(), from, len)) caps->value[n] = subject.substr(from, len);
        }
    }
    return true;
}

}  // namespace prog

bool search(const char *compiled, std::string_view subject, std::size_t *start, std::size_t *end, Captures *caps) {
    return prog::search_with(prog::Engine::kAuto, compiled, kMaxBlock, subject, start, end, caps);
}

bool search_sized(const char *compiled, std::size_t size, std::string_view subject, std::size_t *start,
                  std::size_t *end, Captures *caps) {
    return prog::search_with(prog::Engine::kAuto, compiled, size, subject, start, end, caps);
}

std::size_t compiled_size(const char *compiled) {
    prog::View v;
    return prog::open_block(compiled, kMaxBlock, v) ? v.head->size : 0;
}

}  // namespace orv::re

const char *orv_regex(const char *compiled, const char *subject, const char **loc1, char *const ret[10],
                      std::size_t ret_size) {
    using namespace orv::re;
    prog::View v;
    if (subject == nullptr || !prog::open_block(compiled, kMaxBlock, v)) return nullptr;
    std::string_view text(subject);
    Pos slots[prog::kMaxSlots];
    if (!run(prog::Engine::kAuto, v, text, ret != nullptr, slots)) return nullptr;
    if (ret != nullptr && ret_size > 0) {
        for (int n = 0; n < kReturnValues; ++n) {
            std::size_t from = 0, len = 0;
            if (ret[n] == nullptr || !value_of(v, slots, n, text.size(), from, len)) continue;
            if (len > ret_size - 1) len = ret_size - 1;
            std::memcpy(ret[n], subject + from, len);
            ret[n][len] = '\0';
        }
    }
    if (loc1 != nullptr) *loc1 = subject + slots[0];
    return subject + slots[1];
}
