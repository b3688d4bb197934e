// The matchers that report captures, and the choice between them. All run
// the compiled program (regcmp_program.hpp) and give the same answer: the
// first match, in the program's priority order, at the leftmost starting
// position.
//
//  - The bit-state backtracker (regcmp_backtrack.cpp) tries each
//    (instruction, position) at most once. Used when its bitmap is small.
//  - The Pike simulation runs all threads in lockstep over the subject, in
//    priority order, each thread with its own capture slots; a thread that
//    reaches an instruction some higher-priority thread already reached at
//    this position is dropped. Its memory does not grow with the subject.
//  - Long subjects go to the DFA (regcmp_dfa.cpp) first, which finds the
//    match without captures (a pattern ending in $ only backwards from the
//    end); one of the two above then finds the captures within the match.
//  - Before any of them, a subject without the literal every match
//    contains is turned away.
//
// None of them recurses; their scratch space belongs to the call (the
// DFA's states are kept per thread).
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/regcmp.hpp"
#include "platform/regcmp_engine.hpp"
#include "platform/regcmp_program.hpp"

namespace orv::re {
namespace {

using engine::Found;
using engine::job;
using engine::JobStack;
using engine::kNone;
using engine::Pos;
using engine::restore;
using engine::Scratch;
using engine::Subject;
using engine::Window;
using prog::Inst;

// The backtracker runs on the whole subject only while instructions x
// (length + 1) stays within this (RE2's bound, 256 Kbit), which bounds its
// bitmap and its work; beyond it, the DFA finds the match first.
inline constexpr std::size_t kBitStateBits = 256 * 1024;
// Inside a match the DFA found (one start, a known end) the backtracker
// takes the captures when its bitmap, join instructions x (length + 1)
// bits, fits 1 Mbit (128 KiB); the simulation beyond.
inline constexpr std::size_t kWindowBits = 1024 * 1024;
// Subjects up to this long go to the backtracker directly; on longer ones
// a warm DFA is faster unless the starts to try are few.
inline constexpr std::size_t kShortSubject = 256;

class Matcher {
public:
    // Only the forward program runs here; anything from rev_start on counts
    // as outside the program.
    Matcher(const prog::View &v, Subject subj) : v_(v), h_(*v.head), subj_(subj), n_(v.head->rev_start) {}

    bool fits_whole() const { return n_ * (subj_.len + 1) <= kBitStateBits; }
    bool fits_window(std::size_t from, std::size_t until) const {
        return std::size_t{h_.njoin} * (until - from + 1) <= kWindowBits;
    }

    bool simulate(const Window &w, Pos *best) {
        const std::size_t n = n_, nslots = h_.nslots;
        const std::size_t limit = w.until == kNone ? subj_.len : w.until;
        const std::size_t per_list = 3 * n * sizeof(std::uint16_t) + n * nslots * sizeof(Pos);
        const std::size_t list_bytes = (per_list + 15) & ~std::size_t{15};
        auto *mem = static_cast<unsigned char *>(scratch_.get(2 * list_bytes + prog::kMaxSlots * sizeof(Pos)));
        if (mem == nullptr) return false;
        List lists[2];
        for (int k = 0; k < 2; ++k) {
            unsigned char *base = mem + k * list_bytes;
            lists[k].caps = reinterpret_cast<Pos *>(base);
            lists[k].sparse = reinterpret_cast<std::uint16_t *>(base + n * nslots * sizeof(Pos));
            lists[k].dense = lists[k].sparse + n;
            lists[k].pc = lists[k].dense + n;
            lists[k].clear();
        }
        Pos *work = reinterpret_cast<Pos *>(mem + 2 * list_bytes);
        JobStack stack;
        List *cl = &lists[0], *nl = &lists[1];
        const bool single = w.one_start || (h_.flags & prog::kAnchored) != 0;
        bool matched = false;
        std::size_t pos = w.from;
        for (;;) {
            if (!matched && (!single || pos == w.from)) {
                bool start_here = true;
                if (!w.one_start) {
                    if (cl->count == 0) {
                        std::size_t c = engine::next_start(h_, subj_, pos);
                        if (c == kNone || c > limit) break;
                        if (c != pos) {
                            pos = c;
                            cl->clear();
                        }
                    }
                    start_here = engine::may_start(h_, subj_, pos);
                }
                if (start_here) {
                    for (std::size_t k = 0; k < nslots; ++k) work[k] = -1;
                    work[0] = static_cast<Pos>(pos);
                    if (!add(*cl, 0, pos, work, stack)) return false;
                }
            }
            if (cl->count == 0) {
                if (matched || single || pos >= limit) break;
                ++pos;
                cl->clear();
                continue;
            }
            nl->clear();
            for (std::size_t t = 0; t < cl->count; ++t) {
                const Inst &in = v_.inst[cl->pc[t]];
                Pos *tcaps = cl->caps + t * nslots;
                if (in.op == prog::kMatch) {
                    if (w.until != kNone && pos != w.until) continue;
                    matched = true;
                    std::memcpy(best, tcaps, nslots * sizeof(Pos));
                    best[1] = static_cast<Pos>(pos);
                    break;  // lower-priority threads lose to this match
                }
                if (pos < limit && engine::takes(v_, in, subj_.s[pos])) {
                    std::memcpy(work, tcaps, nslots * sizeof(Pos));
                    if (!add(*nl, cl->pc[t] + 1u, pos + 1, work, stack)) return false;
                }
            }
            List *tmp = cl;
            cl = nl;
            nl = tmp;
            if (pos >= limit) break;
            ++pos;
        }
        return matched;
    }

private:
    // One list of threads for one position: the instructions already
    // reached (a sparse set, so clearing is free) and, in priority order,
    // the threads waiting on a byte or at kMatch, each with its slots.
    struct List {
        std::uint16_t *sparse;
        std::uint16_t *dense;
        std::size_t nseen;
        std::uint16_t *pc;
        Pos *caps;
        std::size_t count;

        bool seen(std::uint32_t p) const { return sparse[p] < nseen && dense[sparse[p]] == p; }
        void mark(std::uint32_t p) {
            sparse[p] = static_cast<std::uint16_t>(nseen);
            dense[nseen++] = static_cast<std::uint16_t>(p);
        }
        void clear() { nseen = count = 0; }
    };

    // Adds the threads that reach from pc0 at pos, working on `work` (the
    // slots of the thread that got here), in priority order.
    bool add(List &l, std::uint32_t pc0, std::size_t pos, Pos *work, JobStack &stack) {
        const std::size_t nslots = h_.nslots;
        stack.clear();
        if (!stack.push(job(pc0, 0))) return false;
        while (!stack.empty()) {
            std::uint64_t j = stack.pop();
            std::uint32_t pc = static_cast<std::uint32_t>(j >> 32);
            if (pc & 0x80000000u) {
                work[pc & 0xffu] = static_cast<Pos>(static_cast<std::uint32_t>(j));
                continue;
            }
            for (;;) {
                if (pc >= n_ || l.seen(pc)) break;
                l.mark(pc);
                const Inst &in = v_.inst[pc];
                if (in.op == prog::kSplit) {
                    if (!stack.push(job(in.y, 0))) return false;
                    pc = in.x;
                } else if (in.op == prog::kSave) {
                    if (in.arg >= nslots) break;
                    if (!stack.push(restore(in.arg, work[in.arg]))) return false;
                    work[in.arg] = static_cast<Pos>(pos);
                    ++pc;
                } else if (in.op == prog::kEnd) {
                    if (pos != subj_.len) break;
                    ++pc;
                } else if (in.op == prog::kByte || in.op == prog::kAny || in.op == prog::kClass ||
                           in.op == prog::kMatch) {
                    l.pc[l.count] = static_cast<std::uint16_t>(pc);
                    std::memcpy(l.caps + l.count * nslots, work, nslots * sizeof(Pos));
                    ++l.count;
                    break;
                } else {
                    break;
                }
            }
        }
        return true;
    }

    const prog::View &v_;
    const prog::Header &h_;
    Subject subj_;
    std::size_t n_;
    Scratch scratch_;
    bool failed_ = false;  // out of memory
};

// Long subjects: the DFA finds the match, then the captures are looked for
// inside it only. With `reverse`, a pattern that ended with $ is scanned
// backwards from the end only: every match ends there, so the leftmost
// start where the reversed program matches is the match.
bool through_dfa(const prog::View &v, Subject subj, Matcher &m, bool want_captures, bool reverse, Pos *slots) {
    const std::uint8_t flags = v.head->flags;
    std::size_t end = subj.len, start = 0;
    Found f = Found::kYes;
    if (reverse && (flags & prog::kEndAnchored) != 0 && (flags & prog::kAnchored) == 0) {
        f = engine::dfa_start(v, subj, end, start);
        if (f == Found::kNo) return false;
    } else {
        f = engine::dfa_end(v, subj, end);
        if (f == Found::kNo) return false;
        if (f == Found::kYes && (flags & prog::kAnchored) == 0) {
            f = engine::dfa_start(v, subj, end, start);
            if (f == Found::kNo) f = Found::kGaveUp;  // the block disagrees with itself
        }
    }
    if (f == Found::kGaveUp || start > end) return m.simulate(Window{}, slots);
    if (!want_captures) {
        slots[0] = static_cast<Pos>(start);
        slots[1] = static_cast<Pos>(end);
        return true;
    }
    Window w{start, true, end};
    return m.fits_window(start, end) ? engine::backtrack(v, subj, w, slots) : m.simulate(w, slots);
}

// Runs the search; on a match fills slots (the block's nslots entries).
bool run(prog::Engine engine, const prog::View &v, std::string_view subject, bool want_captures, Pos *slots) {
    if (subject.size() >= static_cast<std::size_t>(INT32_MAX)) return false;
    Subject subj{reinterpret_cast<const unsigned char *>(subject.data()), subject.size()};
    Matcher m(v, subj);
    want_captures = want_captures && v.head->nslots > 2;
    if (engine == prog::Engine::kAuto || engine == prog::Engine::kPrefilter) {
        if (!engine::has_needed(*v.head, subj)) return false;
    }
    if (engine == prog::Engine::kAuto) {
        // The backtracker tries each starting position in turn: on a long
        // subject that pays only when starts are few (a literal prefix to
        // look for, or ^) and captures are wanted anyway.
        const bool few_starts = v.head->prefix_len > 0 || (v.head->flags & prog::kAnchored) != 0;
        if (m.fits_whole() && (subj.len <= kShortSubject || (want_captures && few_starts))) {
            return engine::backtrack(v, subj, Window{}, slots);
        }
        return through_dfa(v, subj, m, want_captures, true, slots);
    }
    switch (engine) {
    case prog::Engine::kBacktrack:
        return engine::backtrack(v, subj, Window{}, slots);
    case prog::Engine::kSimulate:
    case prog::Engine::kPrefilter:
        return m.simulate(Window{}, slots);
    default:
        return through_dfa(v, subj, m, want_captures, engine == prog::Engine::kReverse, slots);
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

bool search_with(Engine engine, const char *compiled, std::size_t avail, std::string_view subject,
                 std::size_t *start, std::size_t *end, Captures *caps) {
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

bool search(const char *compiled, std::string_view subject, std::size_t *start, std::size_t *end,
            Captures *caps) {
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
