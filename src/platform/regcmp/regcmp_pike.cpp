// The Pike simulation. It runs all threads in lockstep over the subject, in
// priority order, each thread with its own capture slots; a thread that
// reaches an instruction some higher-priority thread already reached at
// this position is dropped, so a list never holds more threads than the
// program has instructions and its memory does not grow with the subject.
// It does not recurse, and its lists belong to the call.
#include <cstdint>
#include <cstring>

#include "platform/regcmp/regcmp_engine.hpp"
#include "platform/regcmp/regcmp_sparse_set.hpp"

namespace orv::re::engine {
namespace {

using prog::Inst;

class Simulation : ForwardRun {
public:
    using ForwardRun::ForwardRun;

    bool run(const Window &w, Pos *best) {
        const std::size_t n = n_, nslots = h_.nslots;
        const std::size_t limit = w.until == kNone ? subj_.len : w.until;
        const std::size_t per_list = 3 * n * sizeof(std::uint16_t) + n * nslots * sizeof(Pos);
        const std::size_t list_bytes = (per_list + 15) & ~std::size_t{15};
        auto *mem = static_cast<unsigned char *>(scratch_.get(2 * list_bytes + prog::kMaxSlots * sizeof(Pos)));
        if (mem == nullptr) return false;
        List lists[2];
        for (std::size_t k = 0; k < 2; ++k) {
            unsigned char *base = mem + k * list_bytes;
            lists[k].caps = reinterpret_cast<Pos *>(base);
            auto *sparse = reinterpret_cast<std::uint16_t *>(base + n * nslots * sizeof(Pos));
            lists[k].reached.attach(sparse, sparse + n);
            lists[k].pc = sparse + 2 * n;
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
                        std::size_t c = next_start(h_, subj_, pos);
                        if (c == kNone || c > limit) break;
                        if (c != pos) {
                            pos = c;
                            cl->clear();
                        }
                    }
                    start_here = may_start(h_, subj_, pos);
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
                if (pos < limit && takes(v_, in, subj_.s[pos])) {
                    const std::uint32_t to = cl->pc[t] + 1u;
                    if (to < n && waits(v_.inst[to].op)) {
                        // The common step, one byte instruction to the
                        // next: no closure to follow.
                        if (!nl->reached.contains(to)) {
                            nl->reached.insert(to);
                            nl->pc[nl->count] = static_cast<std::uint16_t>(to);
                            std::memcpy(nl->caps + nl->count * nslots, tcaps, nslots * sizeof(Pos));
                            ++nl->count;
                        }
                        continue;
                    }
                    std::memcpy(work, tcaps, nslots * sizeof(Pos));
                    if (!add(*nl, to, pos + 1, work, stack)) return false;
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
    // Does a thread at this instruction wait for a byte (or at kMatch)?
    static bool waits(std::uint8_t op) {
        return op == prog::kByte || op == prog::kAny || op == prog::kClass || op == prog::kMatch;
    }

    // One list of threads for one position: the instructions already
    // reached and, in priority order, the threads waiting on a byte or at
    // kMatch, each with its slots.
    struct List {
        SparseSet reached;
        std::uint16_t *pc;
        Pos *caps;
        std::size_t count;

        void clear() {
            reached.clear();
            count = 0;
        }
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
                if (pc >= n_ || l.reached.contains(pc)) break;
                l.reached.insert(pc);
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
                } else if (waits(in.op)) {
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
};

}  // namespace

bool simulate(const prog::View &v, Subject subj, const Window &w, Pos *caps) {
    Simulation sim(v, subj);
    return sim.run(w, caps);
}

}  // namespace orv::re::engine
