// A lazily built DFA for long subjects. A DFA state is the ordered list of
// instructions the threads of the Pike simulation wait at (the order is
// their priority), so one DFA step does what one simulation step does,
// without captures, and a step already taken is a table lookup. The states
// live in memory that belongs to the call; when it fills up the cache is
// emptied and rebuilt, and when that happens too often the DFA gives up and
// the simulation does the work.
//
// Forward, it finds where the leftmost match ends: new threads start at
// every position until some thread has matched, a match cuts the threads
// of lower priority, and the last match seen before all threads die is the
// one the other matchers report. Backward, over the reversed program and
// from that end, the smallest position where the reversed program matches
// is where the match starts (no match can start further left, or the
// forward search would have found it).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/regcmp_engine.hpp"

namespace orv::re::engine {
namespace {

using prog::Inst;

// The states of one call take at most this much; the arena starts small and
// doubles as needed (states are found by offset, so it may move).
inline constexpr std::size_t kArenaBytes = 512 * 1024;
inline constexpr std::size_t kArenaFirst = 16 * 1024;
inline constexpr std::uint32_t kSlots = 4096;  // hash slots, a power of two
inline constexpr std::uint32_t kMaxStates = kSlots / 2;

enum : std::uint8_t {
    kCanStart = 1,  // new threads still start at each position
    kHasMatch = 2,  // a thread has matched here
};

// A state reference is its offset in the arena + 1; offsets are multiples
// of 8, so a stored transition has room for this mark: the state reached
// needs a look (it has a match, is dead, or is the bare start state the
// forward search skips from). Every other step stays in the tight loop.
inline constexpr std::uint32_t kLook = 2;

// A state in the arena: this head, then next[nbyteclass] (offset + 1 of the
// state after a byte of that class, 0 while not built), then the list.
struct StateHead {
    std::uint32_t hash;
    std::uint16_t npc;
    std::uint8_t flags;
    std::uint8_t pad;
};

class Dfa {
public:
    Dfa(const prog::View &v, std::uint32_t start_pc, bool forward)
        : v_(v), n_(v.head->ninst), nbc_(v.head->nbyteclass), start_pc_(start_pc), forward_(forward) {}
    Dfa(const Dfa &) = delete;
    Dfa &operator=(const Dfa &) = delete;
    ~Dfa() {
        std::free(arena_);
        std::free(slots_);
        std::free(work_);
    }

    bool init() {
        if (nbc_ == 0 || nbc_ > 256 || start_pc_ >= n_) return false;
        for (unsigned b = 0; b < 256; ++b) {
            if (v_.head->byteclass[b] >= nbc_) return false;
        }
        arena_ = static_cast<unsigned char *>(std::malloc(kArenaFirst));
        capacity_ = kArenaFirst;
        slots_ = static_cast<std::uint32_t *>(std::calloc(kSlots, sizeof(std::uint32_t)));
        // sparse, dense, list (uint16 each) and the stack (uint32, one
        // entry per instruction and the first)
        const std::size_t stack_at = (3 * n_ * sizeof(std::uint16_t) + 3) & ~std::size_t{3};
        work_ = static_cast<unsigned char *>(std::calloc(1, stack_at + (n_ + 1) * sizeof(std::uint32_t)));
        if (arena_ == nullptr || slots_ == nullptr || work_ == nullptr) return false;
        sparse_ = reinterpret_cast<std::uint16_t *>(work_);
        dense_ = sparse_ + n_;
        list_ = dense_ + n_;
        stack_ = reinterpret_cast<std::uint32_t *>(work_ + stack_at);
        return true;
    }

    // The state of the start closure with the given flags; 0 when full.
    // With skip, steps that return to it are marked for a look.
    std::uint32_t start(std::uint8_t flags, bool skip = false) {
        begin();
        closure(start_pc_);
        start_ref_ = add(flags);
        skip_ = skip;
        return start_ref_;
    }
    std::uint32_t start_ref() const { return start_ref_; }

    const StateHead *head(std::uint32_t ref) const { return reinterpret_cast<const StateHead *>(arena_ + ref - 1); }
    std::uint32_t *next(std::uint32_t ref) { return reinterpret_cast<std::uint32_t *>(arena_ + ref - 1 + sizeof(StateHead)); }
    const std::uint16_t *pcs(std::uint32_t ref) const {
        return reinterpret_cast<const std::uint16_t *>(arena_ + ref - 1 + sizeof(StateHead) + nbc_ * sizeof(std::uint32_t));
    }

    // The transition from `ref` on byte c (a state reference, with kLook
    // set when that state needs a look), built now; 0 when full.
    std::uint32_t step(std::uint32_t ref, unsigned char c) {
        const StateHead *h = head(ref);
        const std::uint16_t *list = pcs(ref);
        begin();
        for (std::uint16_t i = 0; i < h->npc; ++i) {
            const Inst &in = v_.inst[list[i]];
            if (in.op == prog::kMatch) {
                if (forward_) break;  // lower priorities lose to this match
                continue;
            }
            if (takes(v_, in, c)) closure(list[i] + 1u);
        }
        std::uint8_t flags = 0;
        if (forward_ && (h->flags & kCanStart) && !(h->flags & kHasMatch)) {
            closure(start_pc_);
            flags = kCanStart;
        }
        std::uint32_t to = add(flags);
        if (to == 0) return 0;
        const StateHead *t = head(to);
        if ((t->flags & kHasMatch) || (t->npc == 0 && !(t->flags & kCanStart)) || (skip_ && to == start_ref_)) {
            to |= kLook;
        }
        next(ref)[v_.head->byteclass[c]] = to;
        return to;
    }

    // Forward, at the end of the subject: does a thread match there, once
    // the end anchors it waits at are passed?
    bool matches_at_end(std::uint32_t ref) {
        const StateHead *h = head(ref);
        if (h->flags & kHasMatch) return true;
        const std::uint16_t *list = pcs(ref);
        for (std::uint16_t i = 0; i < h->npc; ++i) {
            if (v_.inst[list[i]].op != prog::kEnd) continue;
            begin();
            closure(list[i] + 1u, true);
            if (has_match_) return true;
        }
        return false;
    }

    // Empties the cache, keeping the state `ref` (returned at its new
    // place, 0 if that fails) and, forward, the start state.
    std::uint32_t reset(std::uint32_t ref, std::uint8_t start_flags) {
        const StateHead *h = head(ref);
        std::uint8_t flags = h->flags & kCanStart;
        std::uint16_t npc = h->npc;
        std::memmove(list_, pcs(ref), npc * sizeof(std::uint16_t));  // list_ is free between builds
        used_ = 0;
        nstates_ = 0;
        std::memset(slots_, 0, kSlots * sizeof(std::uint32_t));
        ++resets_;
        count_ = npc;
        has_match_ = false;
        for (std::uint16_t i = 0; i < npc; ++i) has_match_ |= list_[i] < n_ && v_.inst[list_[i]].op == prog::kMatch;
        std::uint32_t kept = add(flags);
        if (forward_ && (start(start_flags, skip_) == 0)) return 0;
        return kept;
    }

    std::uint32_t states() const { return nstates_; }

private:
    void begin() {
        nseen_ = 0;
        count_ = 0;
        has_match_ = false;
    }
    bool seen(std::uint32_t pc) const { return sparse_[pc] < nseen_ && dense_[sparse_[pc]] == pc; }
    void mark(std::uint32_t pc) {
        sparse_[pc] = static_cast<std::uint16_t>(nseen_);
        dense_[nseen_++] = static_cast<std::uint16_t>(pc);
    }

    // Appends, in priority order, the instructions that wait for a byte
    // (or at kMatch, or at kEnd unless at_end) reached from pc0.
    void closure(std::uint32_t pc0, bool at_end = false) {
        std::size_t top = 0;
        stack_[top++] = pc0;
        while (top > 0) {
            std::uint32_t pc = stack_[--top];
            for (;;) {
                if (pc >= n_ || seen(pc)) break;
                mark(pc);
                const Inst &in = v_.inst[pc];
                if (in.op == prog::kSplit) {
                    stack_[top++] = in.y;  // at most one push per marked instruction
                    pc = in.x;
                } else if (in.op == prog::kSave || (in.op == prog::kEnd && at_end)) {
                    ++pc;
                } else if (in.op == prog::kByte || in.op == prog::kAny || in.op == prog::kClass ||
                           in.op == prog::kEnd || in.op == prog::kMatch) {
                    if (in.op == prog::kMatch) has_match_ = true;
                    list_[count_++] = static_cast<std::uint16_t>(pc);
                    break;
                } else {
                    break;
                }
            }
        }
    }

    static std::uint32_t hash_of(const std::uint16_t *list, std::size_t n, std::uint8_t flags) {
        std::uint32_t h = 2166136261u ^ flags;
        for (std::size_t i = 0; i < n; ++i) h = (h ^ list[i]) * 16777619u;
        return h;
    }

    // Finds or adds the state of the list just built; 0 when full. May move
    // the arena: no pointer into it is held across this call.
    std::uint32_t add(std::uint8_t flags) {
        if (has_match_) flags |= kHasMatch;
        const std::uint32_t h = hash_of(list_, count_, flags);
        std::uint32_t slot = h & (kSlots - 1);
        for (; slots_[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
            const StateHead *s = head(slots_[slot]);
            if (s->hash == h && s->npc == count_ && s->flags == flags &&
                std::memcmp(pcs(slots_[slot]), list_, count_ * sizeof(std::uint16_t)) == 0) {
                return slots_[slot];
            }
        }
        std::size_t bytes = sizeof(StateHead) + nbc_ * sizeof(std::uint32_t) + count_ * sizeof(std::uint16_t);
        bytes = (bytes + 7) & ~std::size_t{7};
        if (nstates_ >= kMaxStates || used_ + bytes > kArenaBytes) return 0;
        if (used_ + bytes > capacity_) {
            std::size_t cap = capacity_ * 2 > kArenaBytes ? kArenaBytes : capacity_ * 2;
            auto *moved = static_cast<unsigned char *>(std::realloc(arena_, cap));
            if (moved == nullptr) return 0;
            arena_ = moved;
            capacity_ = cap;
        }
        auto *s = reinterpret_cast<StateHead *>(arena_ + used_);
        s->hash = h;
        s->npc = static_cast<std::uint16_t>(count_);
        s->flags = flags;
        s->pad = 0;
        std::uint32_t ref = static_cast<std::uint32_t>(used_ + 1);
        std::memset(next(ref), 0, nbc_ * sizeof(std::uint32_t));
        std::memcpy(const_cast<std::uint16_t *>(pcs(ref)), list_, count_ * sizeof(std::uint16_t));
        used_ += bytes;
        ++nstates_;
        slots_[slot] = ref;
        return ref;
    }

    const prog::View &v_;
    const std::size_t n_;
    const std::size_t nbc_;
    const std::uint32_t start_pc_;
    const bool forward_;
    unsigned char *arena_ = nullptr;
    std::uint32_t *slots_ = nullptr;
    unsigned char *work_ = nullptr;
    std::uint16_t *sparse_ = nullptr, *dense_ = nullptr, *list_ = nullptr;
    std::uint32_t *stack_ = nullptr;
    std::uint32_t start_ref_ = 0;
    bool skip_ = false;
    std::size_t nseen_ = 0, count_ = 0;
    bool has_match_ = false;
    std::size_t used_ = 0, capacity_ = 0;
    std::uint32_t nstates_ = 0;
    unsigned resets_ = 0;
};

// Takes the step from `ref` on byte c, emptying the cache when it is full.
// Returns 0 when the DFA should give up: the cache fills again after fewer
// than ten bytes per state, so it is no faster than the simulation.
std::uint32_t advance(Dfa &d, std::uint32_t ref, unsigned char c, std::size_t done, std::size_t &reset_at,
                      std::uint8_t start_flags) {
    std::uint32_t to = d.step(ref, c);
    if (to != 0) return to;
    if (reset_at != kNone && done - reset_at < 10u * d.states()) return 0;
    reset_at = done;
    ref = d.reset(ref, start_flags);
    return ref == 0 ? 0 : d.step(ref, c);
}

}  // namespace

Found dfa_end(const prog::View &v, Subject subj, std::size_t &end) {
    const prog::Header &h = *v.head;
    Dfa d(v, 0, true);
    if (!d.init()) return Found::kGaveUp;
    const bool anchored = (h.flags & prog::kAnchored) != 0;
    const std::uint8_t start_flags = anchored ? 0 : kCanStart;
    // From the bare start state, skip to where the literal prefix of every
    // match occurs next (memchr is faster than DFA steps; a set of first
    // bytes is not, so it is left to the DFA).
    const bool skip = !anchored && h.prefix_len > 0;
    std::uint32_t cur = d.start(start_flags, skip);
    if (cur == 0) return Found::kGaveUp;
    const unsigned char *const s = subj.s;
    const std::uint8_t *const cls = h.byteclass;
    std::size_t last = kNone, reset_at = kNone;
    for (std::size_t pos = 0;;) {
        // A state that needs a look (and the first one).
        const StateHead *st = d.head(cur);
        if (st->flags & kHasMatch) last = pos;
        if (pos == subj.len) {
            if (d.matches_at_end(cur)) last = pos;
            break;
        }
        if (st->npc == 0 && !(st->flags & kCanStart)) break;
        if (skip && cur == d.start_ref()) {
            pos = next_start(h, subj, pos);
            if (pos == kNone) break;
        }
        // Steps between states that need no look.
        for (;;) {
            std::uint32_t to = d.next(cur)[cls[s[pos]]];
            if (to == 0) {
                to = advance(d, cur, s[pos], pos, reset_at, start_flags);
                if (to == 0) return Found::kGaveUp;
            }
            ++pos;
            cur = to & ~kLook;
            if ((to & kLook) || pos == subj.len) break;
        }
    }
    if (last == kNone) return Found::kNo;
    end = last;
    return Found::kYes;
}

Found dfa_start(const prog::View &v, Subject subj, std::size_t end, std::size_t &start) {
    Dfa d(v, v.head->rev_start, false);
    if (!d.init() || end > subj.len) return Found::kGaveUp;
    std::uint32_t cur = d.start(0);
    if (cur == 0) return Found::kGaveUp;
    const unsigned char *const s = subj.s;
    const std::uint8_t *const cls = v.head->byteclass;
    std::size_t best = kNone, reset_at = kNone;
    for (std::size_t pos = end;;) {
        const StateHead *st = d.head(cur);
        if (st->flags & kHasMatch) best = pos;
        if (pos == 0 || st->npc == 0) break;
        for (;;) {
            std::uint32_t to = d.next(cur)[cls[s[pos - 1]]];
            if (to == 0) {
                to = advance(d, cur, s[pos - 1], end - pos, reset_at, 0);
                if (to == 0) return Found::kGaveUp;
            }
            --pos;
            cur = to & ~kLook;
            if ((to & kLook) || pos == 0) break;
        }
    }
    if (best == kNone) return Found::kGaveUp;  // the block disagrees with itself
    start = best;
    return Found::kYes;
}

}  // namespace orv::re::engine
