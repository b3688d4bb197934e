// The matchers. Both run the compiled program (regcmp_program.hpp) and give
// the same answer: the first match, in the program's priority order, at the
// leftmost starting position.
//
//  - The bit-state backtracker follows the preferred branch first and keeps
//    one bit per (instruction, position) it has tried. A pair is never tried
//    twice, which bounds the work by instructions x positions and is also
//    what ends a loop that has matched the empty text. Used when that bitmap
//    is small: the short subjects of log messages.
//  - The Pike simulation runs all threads in lockstep over the subject, in
//    priority order, each thread with its own capture slots; a thread that
//    reaches an instruction some higher-priority thread already reached at
//    this position is dropped. Used for everything else; its memory does
//    not grow with the subject.
//
// Neither recurses; all scratch space belongs to the call.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/regcmp.hpp"
#include "platform/regcmp_program.hpp"

namespace orv::re {

namespace prog {

bool open_block(const char *block, std::size_t avail, View &out) {
    if (block == nullptr || avail < sizeof(Header)) return false;
    const Header *h = reinterpret_cast<const Header *>(block);
    if (h->magic != kMagic) return false;
    if (h->size > avail || h->size > kMaxBlock) return false;
    if (h->ninst == 0 || block_size(h->ninst, h->nclass) != h->size) return false;
    if (h->nslots < 2 || h->nslots > kMaxSlots || h->nslots % 2 != 0) return false;
    if (h->prefix_len > kPrefixMax) return false;
    for (std::uint8_t s : h->slot_of) {
        if (s != kNoSlot && (s % 2 != 0 || s + 1 >= h->nslots)) return false;
    }
    out.head = h;
    out.inst = reinterpret_cast<const Inst *>(block + sizeof(Header));
    out.cls = reinterpret_cast<const Class *>(block + sizeof(Header) + h->ninst * sizeof(Inst));
    return true;
}

}  // namespace prog

namespace {

using prog::Inst;
using Pos = std::int32_t;
inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Bitmaps up to this many bits use the backtracker (RE2 uses the same
// bound): 32 KiB, cleared once per call.
inline constexpr std::size_t kBitStateBits = 256 * 1024;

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
    ~Scratch() {
        if (heap_ != nullptr) std::free(heap_);
    }
    // One zeroed area of `bytes`, valid until the next call.
    void *get(std::size_t bytes) {
        bytes = (bytes + 15) & ~std::size_t{15};
        if (bytes <= sizeof local_) {
            std::memset(local_, 0, bytes);
            return local_;
        }
        if (heap_ != nullptr) std::free(heap_);
        heap_ = std::calloc(1, bytes);
        return heap_;
    }

private:
    alignas(16) unsigned char local_[4096];
    void *heap_ = nullptr;
};

// A stack of 64-bit jobs that grows on the heap.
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
        std::memcpy(d, data_, n_ * sizeof *d);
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

class Matcher {
public:
    Matcher(const prog::View &v, Subject subj) : v_(v), h_(*v.head), subj_(subj), n_(v.head->ninst) {}

    // Fills caps (nslots entries) with the leftmost match; false if none.
    bool run(prog::Engine engine, Pos *caps) {
        if (engine == prog::Engine::kAuto) {
            bool small = std::size_t{h_.ninst} * (subj_.len + 1) <= kBitStateBits;
            engine = small ? prog::Engine::kBacktrack : prog::Engine::kSimulate;
        }
        return engine == prog::Engine::kBacktrack ? backtrack(caps) : simulate(caps);
    }

private:
    bool anchored() const { return (h_.flags & prog::kAnchored) != 0; }

    // May a match start at pos?
    bool may_start(std::size_t pos) const {
        if ((h_.flags & prog::kFirstKnown) == 0) return true;
        return pos < subj_.len && h_.first.has(subj_.s[pos]);
    }

    // The first position at or after pos where a match may start, or kNone.
    std::size_t next_start(std::size_t pos) const {
        if (pos > subj_.len) return kNone;
        if (anchored()) return pos == 0 && may_start(0) ? 0 : kNone;
        const std::size_t plen = h_.prefix_len;
        if (plen > 0) {
            if (subj_.len < plen) return kNone;
            const unsigned char *s = subj_.s;
            const std::size_t last = subj_.len - plen;
            while (pos <= last) {
                const void *hit = std::memchr(s + pos, h_.prefix[0], last - pos + 1);
                if (hit == nullptr) return kNone;
                pos = static_cast<std::size_t>(static_cast<const unsigned char *>(hit) - s);
                if (std::memcmp(s + pos + 1, h_.prefix + 1, plen - 1) == 0) return pos;
                ++pos;
            }
            return kNone;
        }
        if ((h_.flags & prog::kFirstKnown) != 0) {
            while (pos < subj_.len && !h_.first.has(subj_.s[pos])) ++pos;
            return pos < subj_.len ? pos : kNone;
        }
        return pos;
    }

    // Does instruction `in` consume the byte at pos?
    bool consumes(const Inst &in, std::size_t pos) const {
        if (pos >= subj_.len) return false;
        unsigned char c = subj_.s[pos];
        switch (in.op) {
        case prog::kByte:
            return c == in.arg;
        case prog::kAny:
            return c != '\n';
        case prog::kClass:
            return in.x < h_.nclass && v_.cls[in.x].has(c);
        default:
            return false;
        }
    }

    static std::uint64_t job(std::uint32_t pc, Pos pos) {
        return (std::uint64_t{pc} << 32) | static_cast<std::uint32_t>(pos);
    }
    // A capture slot to put back: marked by the top bit of the pc half.
    static std::uint64_t restore(std::uint32_t slot, Pos old) {
        return (std::uint64_t{0x80000000u | slot} << 32) | static_cast<std::uint32_t>(old);
    }

    bool backtrack(Pos *caps) {
        const std::size_t width = subj_.len + 1;
        auto *seen = static_cast<std::uint64_t *>(scratch_.get((n_ * width + 63) / 64 * 8));
        if (seen == nullptr) return false;
        JobStack jobs;
        const std::size_t nslots = h_.nslots;
        for (std::size_t start = next_start(0); start != kNone; start = next_start(start + 1)) {
            for (std::size_t k = 0; k < nslots; ++k) caps[k] = -1;
            caps[0] = static_cast<Pos>(start);
            jobs.clear();
            if (!jobs.push(job(0, static_cast<Pos>(start)))) return false;
            while (!jobs.empty()) {
                std::uint64_t j = jobs.pop();
                std::uint32_t pc = static_cast<std::uint32_t>(j >> 32);
                Pos pos = static_cast<Pos>(static_cast<std::uint32_t>(j));
                if (pc & 0x80000000u) {
                    caps[pc & 0xffu] = pos;
                    continue;
                }
                for (;;) {
                    if (pc >= n_) break;
                    std::size_t bit = pc * width + static_cast<std::size_t>(pos);
                    if (seen[bit / 64] & (std::uint64_t{1} << (bit % 64))) break;
                    seen[bit / 64] |= std::uint64_t{1} << (bit % 64);
                    const Inst &in = v_.inst[pc];
                    if (in.op == prog::kSplit) {
                        if (!jobs.push(job(in.y, pos))) return false;
                        pc = in.x;
                    } else if (in.op == prog::kSave) {
                        if (in.arg >= nslots) break;
                        if (!jobs.push(restore(in.arg, caps[in.arg]))) return false;
                        caps[in.arg] = pos;
                        ++pc;
                    } else if (in.op == prog::kEnd) {
                        if (static_cast<std::size_t>(pos) != subj_.len) break;
                        ++pc;
                    } else if (in.op == prog::kMatch) {
                        caps[1] = pos;
                        return true;
                    } else if (consumes(in, static_cast<std::size_t>(pos))) {
                        ++pc;
                        ++pos;
                    } else {
                        break;
                    }
                }
            }
            if (anchored()) break;
        }
        return false;
    }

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

    bool simulate(Pos *best) {
        const std::size_t n = n_, nslots = h_.nslots;
        // Two lists: sparse, dense, pc (uint16 each) and caps, plus one
        // working set of slots.
        const std::size_t per_list = 3 * n * sizeof(std::uint16_t) + n * nslots * sizeof(Pos);
        const std::size_t list_bytes = (per_list + 15) & ~std::size_t{15};
        auto *mem = static_cast<unsigned char *>(scratch_.get(2 * list_bytes + kMaxSlotsBytes));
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
        bool matched = false;
        std::size_t pos = 0;
        for (;;) {
            if (!matched && (!anchored() || pos == 0)) {
                if (cl->count == 0) {
                    std::size_t c = next_start(pos);
                    if (c == kNone) break;
                    if (c != pos) {
                        pos = c;
                        cl->clear();
                    }
                }
                if (may_start(pos)) {
                    for (std::size_t k = 0; k < nslots; ++k) work[k] = -1;
                    work[0] = static_cast<Pos>(pos);
                    if (!add(*cl, 0, pos, work, stack)) return false;
                }
            }
            if (cl->count == 0) {
                if (matched || anchored() || pos >= subj_.len) break;
                ++pos;
                cl->clear();
                continue;
            }
            nl->clear();
            for (std::size_t t = 0; t < cl->count; ++t) {
                const Inst &in = v_.inst[cl->pc[t]];
                Pos *tcaps = cl->caps + t * nslots;
                if (in.op == prog::kMatch) {
                    matched = true;
                    std::memcpy(best, tcaps, nslots * sizeof(Pos));
                    best[1] = static_cast<Pos>(pos);
                    break;  // lower-priority threads lose to this match
                }
                if (consumes(in, pos)) {
                    std::memcpy(work, tcaps, nslots * sizeof(Pos));
                    if (!add(*nl, cl->pc[t] + 1u, pos + 1, work, stack)) return false;
                }
            }
            List *tmp = cl;
            cl = nl;
            nl = tmp;
            if (pos >= subj_.len) break;
            ++pos;
        }
        return matched;
    }

    static constexpr std::size_t kMaxSlotsBytes = prog::kMaxSlots * sizeof(Pos);

    const prog::View &v_;
    const prog::Header &h_;
    Subject subj_;
    std::size_t n_;
    Scratch scratch_;
};

}  // namespace

namespace prog {

bool search_with(Engine engine, const char *compiled, std::size_t avail, std::string_view subject,
                 std::size_t *start, std::size_t *end, Captures *caps) {
    prog::View v;
    if (!prog::open_block(compiled, avail, v)) return false;
    if (subject.size() >= static_cast<std::size_t>(INT32_MAX)) return false;
    Pos slots[prog::kMaxSlots];
    Matcher m(v, Subject{reinterpret_cast<const unsigned char *>(subject.data()), subject.size()});
    if (!m.run(engine, slots)) return false;
    if (start != nullptr) *start = static_cast<std::size_t>(slots[0]);
    if (end != nullptr) *end = static_cast<std::size_t>(slots[1]);
    if (caps != nullptr) {
        for (int n = 0; n < prog::kGroups; ++n) {
            std::uint8_t s = v.head->slot_of[n];
            if (s == prog::kNoSlot) continue;
            Pos a = slots[s], b = slots[s + 1];
            if (a < 0 || b < a) continue;
            caps->value[n] = subject.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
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
    if (compiled == nullptr || subject == nullptr) return nullptr;
    std::string_view text(subject);
    std::size_t start = 0, end = 0;
    orv::re::Captures caps;
    if (!orv::re::search(compiled, text, &start, &end, &caps)) return nullptr;
    if (ret != nullptr && ret_size > 0) {
        for (int n = 0; n < orv::re::kReturnValues; ++n) {
            if (ret[n] == nullptr || !caps.value[n]) continue;
            std::size_t len = caps.value[n]->size();
            if (len > ret_size - 1) len = ret_size - 1;
            std::memcpy(ret[n], caps.value[n]->data(), len);
            ret[n][len] = '\0';
        }
    }
    if (loc1 != nullptr) *loc1 = subject + start;
    return subject + end;
}
