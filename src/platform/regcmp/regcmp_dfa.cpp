// A lazily built DFA for long subjects. A DFA state is the ordered list of
// instructions the threads of the Pike simulation wait at (the order is
// their priority), so one DFA step does what one simulation step does,
// without captures, and a step already taken is a table lookup.
//
// The states outlive the call: each thread keeps, per compiled block (known
// by the id in its header, never by its address) and direction, the states
// and transitions built so far, so a pattern used again starts with a warm
// DFA. One DFA's states take at most kArenaBytes and all DFAs of a thread
// at most kCacheBytes; the least recently used blocks are dropped to stay
// below that. When one DFA is full its cache is emptied, keeping the state
// it stands in, and the scan goes on (work stays linear: a step builds at
// most one state, at the cost of one simulation step).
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
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/regcmp/regcmp_engine.hpp"
#include "platform/regcmp/regcmp_sparse_set.hpp"

namespace orv::re::engine {
namespace {

using prog::Inst;

inline constexpr std::size_t kArenaBytes = std::size_t{1024} * 1024;  // states of one DFA
inline constexpr std::size_t kArenaFirst = std::size_t{4} * 1024;
inline constexpr std::size_t kCacheBytes = std::size_t{8} * 1024 * 1024;  // all DFAs of a thread
inline constexpr std::uint32_t kSlotsFirst = 256;                         // hash slots, powers of two
inline constexpr std::uint32_t kSlotsMax = 64 * 1024;

thread_local std::size_t t_arena_limit = kArenaBytes;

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

inline std::size_t state_bytes(std::size_t nbc, std::size_t npc) {
    return (sizeof(StateHead) + nbc * sizeof(std::uint32_t) + npc * sizeof(std::uint16_t) + 7) & ~std::size_t{7};
}

// What one DFA keeps between calls.
struct Memory {
    unsigned char *arena = nullptr;
    std::size_t used = 0, capacity = 0;
    std::uint32_t *slots = nullptr;  // state references by hash, 0 = free
    std::uint32_t nslots = 0, nstates = 0;
    std::uint32_t start_ref = 0;  // the start state, 0 while not built
    unsigned resets = 0;

    Memory() = default;
    Memory(const Memory &) = delete;
    Memory &operator=(const Memory &) = delete;
    ~Memory() { release(); }
    void release() {
        std::free(arena);
        std::free(slots);
        arena = nullptr;
        slots = nullptr;
        used = capacity = 0;
        nslots = nstates = start_ref = 0;
    }
    std::size_t bytes() const { return capacity + nslots * sizeof(std::uint32_t); }
};

// The DFAs of one block, forward and backward, and the shape of the block
// they were built from: the same id with another shape (a block damaged
// after use, or bytes from elsewhere) starts over. The states only ever
// hold instruction numbers below ninst and byte classes below nbc, so
// whatever the instructions say now, reading them stays inside the block.
struct Entry {
    std::uint32_t size = 0;
    std::uint16_t ninst = 0, nbc = 0, rev_start = 0;
    std::uint8_t flags = 0, prefix_len = 0;
    std::uint8_t byteclass[256] = {};
    Memory dir[2];  // forward, backward
    std::uint64_t last_use = 0;

    bool same_shape(const prog::Header &h) const {
        return size == h.size && ninst == h.ninst && nbc == h.nbyteclass && rev_start == h.rev_start &&
               flags == h.flags && prefix_len == h.prefix_len && std::memcmp(byteclass, h.byteclass, 256) == 0;
    }
    // False when the header's byte classes are out of range.
    bool adopt(const prog::Header &h) {
        if (h.nbyteclass == 0 || h.nbyteclass > 256) return false;
        for (unsigned b = 0; b < 256; ++b) {
            if (h.byteclass[b] >= h.nbyteclass) return false;
        }
        size = h.size;
        ninst = h.ninst;
        nbc = h.nbyteclass;
        rev_start = h.rev_start;
        flags = h.flags;
        prefix_len = h.prefix_len;
        std::memcpy(byteclass, h.byteclass, 256);
        return true;
    }
};

// The DFAs of one thread.
class Cache {
public:
    // The entry for the block, emptied when its shape changed; null when
    // the block cannot have a DFA.
    Entry *get(const prog::Header &h) {
        auto it = map_.find(h.id);
        if (it == map_.end()) {
            if (map_.size() * sizeof(Entry) + total_ + sizeof(Entry) > kCacheBytes) trim(nullptr, sizeof(Entry));
            it = map_.emplace(h.id, std::make_unique<Entry>()).first;
            if (!it->second->adopt(h)) {
                map_.erase(it);
                return nullptr;
            }
        } else if (!it->second->same_shape(h)) {
            Entry &e = *it->second;
            for (Memory &m : e.dir) forget(m);
            if (!e.adopt(h)) {
                map_.erase(it);
                return nullptr;
            }
        }
        it->second->last_use = ++tick_;
        return it->second.get();
    }

    // Whether `more` bytes may be added to the DFAs of `keep`, dropping
    // other blocks' DFAs if needed.
    bool reserve(const Entry *keep, std::size_t more) {
        if (total_ + map_.size() * sizeof(Entry) + more <= kCacheBytes) return true;
        trim(keep, more);
        return total_ + map_.size() * sizeof(Entry) + more <= kCacheBytes;
    }
    void grew(std::size_t more) { total_ += more; }

    // Scratch for the closure of one step: zeroed the first time.
    unsigned char *work(std::size_t bytes) {
        if (work_.size() < bytes) work_.resize(bytes);
        return work_.data();
    }

private:
    void forget(Memory &m) {
        total_ -= m.bytes();
        m.release();
    }
    // Drops the least recently used entries other than keep until `more`
    // bytes fit or nothing else is left.
    void trim(const Entry *keep, std::size_t more) {
        while (total_ + map_.size() * sizeof(Entry) + more > kCacheBytes) {
            auto victim = map_.end();
            for (auto it = map_.begin(); it != map_.end(); ++it) {
                if (it->second.get() == keep) continue;
                if (victim == map_.end() || it->second->last_use < victim->second->last_use) victim = it;
            }
            if (victim == map_.end()) return;
            for (Memory &m : victim->second->dir) forget(m);
            map_.erase(victim);
        }
    }

    std::unordered_map<std::uint64_t, std::unique_ptr<Entry>> map_;
    std::size_t total_ = 0;  // bytes of all arenas and slot tables
    std::uint64_t tick_ = 0;
    std::vector<unsigned char> work_;
};

thread_local Cache t_cache;

class Dfa {
public:
    Dfa(const prog::View &v, Cache &cache, Entry &e, bool forward)
        : v_(v), cache_(cache), e_(e), m_(e.dir[forward ? 0 : 1]), n_(e.ninst), nbc_(e.nbc),
          start_pc_(forward ? 0u : e.rev_start), forward_(forward) {}
    Dfa(const Dfa &) = delete;
    Dfa &operator=(const Dfa &) = delete;

    bool init() {
        if (start_pc_ >= n_ || v_.head->ninst != n_) return false;
        if (m_.arena == nullptr) {
            if (!cache_.reserve(&e_, kArenaFirst + kSlotsFirst * sizeof(std::uint32_t))) return false;
            m_.arena = static_cast<unsigned char *>(std::malloc(kArenaFirst));
            m_.slots = static_cast<std::uint32_t *>(std::calloc(kSlotsFirst, sizeof(std::uint32_t)));
            if (m_.arena == nullptr || m_.slots == nullptr) {
                std::free(m_.arena);
                std::free(m_.slots);
                m_.arena = nullptr;
                m_.slots = nullptr;
                return false;
            }
            m_.capacity = kArenaFirst;
            m_.nslots = kSlotsFirst;
            cache_.grew(m_.bytes());
        }
        // sparse, dense, list (uint16 each) and the stack (uint32, one
        // entry per instruction and the first)
        const std::size_t stack_at = (3 * n_ * sizeof(std::uint16_t) + 3) & ~std::size_t{3};
        unsigned char *work = cache_.work(stack_at + (n_ + 1) * sizeof(std::uint32_t));
        auto *sparse = reinterpret_cast<std::uint16_t *>(work);
        seen_.attach(sparse, sparse + n_);
        list_ = sparse + 2 * n_;
        stack_ = reinterpret_cast<std::uint32_t *>(work + stack_at);
        return true;
    }

    const std::uint8_t *byteclass() const { return e_.byteclass; }
    std::size_t built() const { return built_; }

    // The state of the start closure with the given flags; 0 when full.
    // With skip, steps that return to it are marked for a look (the same
    // every call, as flags and skip follow from the block's shape).
    std::uint32_t start(std::uint8_t flags, bool skip = false) {
        skip_ = skip;
        if (m_.start_ref == 0) {
            begin();
            closure(start_pc_);
            m_.start_ref = add(flags);
        }
        return m_.start_ref;
    }
    std::uint32_t start_ref() const { return m_.start_ref; }

    const StateHead *head(std::uint32_t ref) const { return reinterpret_cast<const StateHead *>(m_.arena + ref - 1); }
    std::uint32_t *next(std::uint32_t ref) {
        return reinterpret_cast<std::uint32_t *>(m_.arena + ref - 1 + sizeof(StateHead));
    }
    const std::uint16_t *pcs(std::uint32_t ref) const {
        return reinterpret_cast<const std::uint16_t *>(m_.arena + ref - 1 + sizeof(StateHead) +
                                                       nbc_ * sizeof(std::uint32_t));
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
        if ((t->flags & kHasMatch) || (t->npc == 0 && !(t->flags & kCanStart)) || (skip_ && to == m_.start_ref)) {
            to |= kLook;
        }
        next(ref)[e_.byteclass[c]] = to;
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
        m_.used = 0;
        m_.nstates = 0;
        m_.start_ref = 0;
        std::memset(m_.slots, 0, m_.nslots * sizeof(std::uint32_t));
        ++m_.resets;
        count_ = npc;
        has_match_ = false;
        for (std::uint16_t i = 0; i < npc; ++i) has_match_ |= list_[i] < n_ && v_.inst[list_[i]].op == prog::kMatch;
        std::uint32_t kept = add(flags);
        if (forward_ && (start(start_flags, skip_) == 0)) return 0;
        return kept;
    }

private:
    void begin() {
        seen_.clear();
        count_ = 0;
        has_match_ = false;
    }

    // Appends, in priority order, the instructions that wait for a byte
    // (or at kMatch, or at kEnd unless at_end) reached from pc0.
    void closure(std::uint32_t pc0, bool at_end = false) {
        std::size_t top = 0;
        stack_[top++] = pc0;
        while (top > 0) {
            std::uint32_t pc = stack_[--top];
            for (;;) {
                if (pc >= n_ || seen_.contains(pc)) break;
                seen_.insert(pc);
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

    void insert(std::uint32_t *slots, std::uint32_t nslots, std::uint32_t ref) {
        std::uint32_t slot = head(ref)->hash & (nslots - 1);
        while (slots[slot] != 0) slot = (slot + 1) & (nslots - 1);
        slots[slot] = ref;
    }

    // Doubles the hash table and puts every state back; false when it may
    // not grow.
    bool grow_slots() {
        const std::uint32_t wider = m_.nslots * 2;
        if (wider > kSlotsMax || !cache_.reserve(&e_, m_.nslots * sizeof(std::uint32_t))) return false;
        auto *slots = static_cast<std::uint32_t *>(std::calloc(wider, sizeof(std::uint32_t)));
        if (slots == nullptr) return false;
        for (std::size_t at = 0; at < m_.used; at += state_bytes(nbc_, head(static_cast<std::uint32_t>(at + 1))->npc)) {
            insert(slots, wider, static_cast<std::uint32_t>(at + 1));
        }
        std::free(m_.slots);
        m_.slots = slots;
        cache_.grew(m_.nslots * sizeof(std::uint32_t));
        m_.nslots = wider;
        return true;
    }

    // Makes room for `bytes` more in the arena; false when full.
    bool grow_arena(std::size_t bytes) {
        if (m_.used + bytes <= m_.capacity) return true;
        const std::size_t limit = t_arena_limit;
        if (m_.used + bytes > limit) return false;
        std::size_t cap = m_.capacity * 2;
        while (cap < m_.used + bytes) cap *= 2;
        if (cap > limit) cap = limit;
        if (!cache_.reserve(&e_, cap - m_.capacity)) return false;
        auto *moved = static_cast<unsigned char *>(std::realloc(m_.arena, cap));
        if (moved == nullptr) return false;
        cache_.grew(cap - m_.capacity);
        m_.arena = moved;
        m_.capacity = cap;
        return true;
    }

    // Finds or adds the state of the list just built; 0 when full. May move
    // the arena: no pointer into it is held across this call.
    std::uint32_t add(std::uint8_t flags) {
        if (has_match_) flags |= kHasMatch;
        const std::uint32_t h = hash_of(list_, count_, flags);
        const std::uint32_t mask = m_.nslots - 1;
        for (std::uint32_t slot = h & mask; m_.slots[slot] != 0; slot = (slot + 1) & mask) {
            const std::uint32_t ref = m_.slots[slot];
            const StateHead *s = head(ref);
            if (s->hash == h && s->npc == count_ && s->flags == flags &&
                std::memcmp(pcs(ref), list_, count_ * sizeof(std::uint16_t)) == 0) {
                return ref;
            }
        }
        if (2 * (m_.nstates + 1) > m_.nslots && !grow_slots()) return 0;
        const std::size_t bytes = state_bytes(nbc_, count_);
        if (!grow_arena(bytes)) return 0;
        ++built_;
        auto *s = reinterpret_cast<StateHead *>(m_.arena + m_.used);
        s->hash = h;
        s->npc = static_cast<std::uint16_t>(count_);
        s->flags = flags;
        s->pad = 0;
        std::uint32_t ref = static_cast<std::uint32_t>(m_.used + 1);
        std::memset(next(ref), 0, nbc_ * sizeof(std::uint32_t));
        std::memcpy(const_cast<std::uint16_t *>(pcs(ref)), list_, count_ * sizeof(std::uint16_t));
        m_.used += bytes;
        ++m_.nstates;
        insert(m_.slots, m_.nslots, ref);
        return ref;
    }

    const prog::View &v_;
    Cache &cache_;
    Entry &e_;
    Memory &m_;
    const std::size_t n_;
    const std::size_t nbc_;
    const std::uint32_t start_pc_;
    const bool forward_;
    SparseSet seen_;  // the instructions the closure has reached
    std::uint16_t *list_ = nullptr;
    std::uint32_t *stack_ = nullptr;
    bool skip_ = false;
    std::size_t built_ = 0;  // states added in this call
    std::size_t count_ = 0;
    bool has_match_ = false;
};

// A DFA that fills its cache with states it has used fewer than this many
// times each (bytes scanned per state built in the call) builds a state at
// nearly every byte, at the cost of a simulation step over every waiting
// instruction; when the caller has a cheaper way, it gives up at the
// reset instead.
inline constexpr std::size_t kBytesPerState = 10;

// Takes the step from `ref` on byte c, emptying the cache when it is full;
// 0 when even an empty cache cannot hold the states of one step, or when
// `bail` and the cache filled with states little used (`done`: bytes
// scanned in this call).
std::uint32_t advance(Dfa &d, std::uint32_t ref, unsigned char c, std::uint8_t start_flags, std::size_t done,
                      bool bail) {
    std::uint32_t to = d.step(ref, c);
    if (to != 0) return to;
    if (bail && done < kBytesPerState * d.built()) return 0;
    ref = d.reset(ref, start_flags);
    return ref == 0 ? 0 : d.step(ref, c);
}

}  // namespace

Found dfa_end(const prog::View &v, Subject subj, std::size_t &end, bool bail) {
    const prog::Header &h = *v.head;
    Cache &cache = t_cache;
    Entry *e = cache.get(h);
    if (e == nullptr) return Found::kGaveUp;
    Dfa d(v, cache, *e, true);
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
    const std::uint8_t *const cls = d.byteclass();
    std::size_t last = kNone;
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
                to = advance(d, cur, s[pos], start_flags, pos, bail);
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

Found dfa_start(const prog::View &v, Subject subj, std::size_t end, std::size_t &start, bool bail) {
    if (end > subj.len) return Found::kGaveUp;
    Cache &cache = t_cache;
    Entry *e = cache.get(*v.head);
    if (e == nullptr) return Found::kGaveUp;
    Dfa d(v, cache, *e, false);
    if (!d.init()) return Found::kGaveUp;
    std::uint32_t cur = d.start(0);
    if (cur == 0) return Found::kGaveUp;
    const unsigned char *const s = subj.s;
    const std::uint8_t *const cls = d.byteclass();
    std::size_t best = kNone;
    for (std::size_t pos = end;;) {
        const StateHead *st = d.head(cur);
        if (st->flags & kHasMatch) best = pos;
        if (pos == 0 || st->npc == 0) break;
        for (;;) {
            std::uint32_t to = d.next(cur)[cls[s[pos - 1]]];
            if (to == 0) {
                to = advance(d, cur, s[pos - 1], 0, end - pos, bail);
                if (to == 0) return Found::kGaveUp;
            }
            --pos;
            cur = to & ~kLook;
            if ((to & kLook) || pos == 0) break;
        }
    }
    if (best == kNone) return Found::kNo;
    start = best;
    return Found::kYes;
}

}  // namespace orv::re::engine

namespace orv::re::prog {

std::size_t set_dfa_memory(std::size_t bytes) {
    std::size_t old = engine::t_arena_limit;
    engine::t_arena_limit = bytes;
    return old;
}

}  // namespace orv::re::prog
