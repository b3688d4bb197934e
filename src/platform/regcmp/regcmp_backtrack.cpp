// The bit-state backtracker. It follows the preferred branch first and
// keeps one bit per (instruction, position) it has tried, for the
// instructions more than one path leads to. A pair is never tried twice,
// which bounds the work by instructions x positions and is also what ends
// a loop that has matched the empty text. It does not recurse: the paths
// still to try and the capture slots to put back wait on a JobStack, and
// its bitmap belongs to the call.
#include <cstdint>

#include "platform/regcmp/regcmp_engine.hpp"

namespace orv::re::engine {
namespace {

using prog::Inst;

class Backtracker : ForwardRun {
public:
    using ForwardRun::ForwardRun;

    Found run(const Window &w, std::size_t max_steps, Pos *caps) {
        const std::size_t limit = w.until == kNone ? subj_.len : w.until;
        const std::size_t width = limit - w.from + 1;
        auto *seen = static_cast<std::uint64_t *>(scratch_.get((std::size_t{h_.njoin} * width + 63) / 64 * 8));
        if (seen == nullptr) return Found::kGaveUp;
        // Each (instruction, position) is tried at most once, so this
        // bound can only run out on a damaged block; the caller's bound may
        // be lower, and running out of that one is giving up.
        const std::size_t bound = 2 * n_ * width + 2 * width + 16;
        const bool callers = max_steps < bound;
        std::size_t budget = callers ? max_steps : bound;
        JobStack jobs;
        const std::size_t nslots = h_.nslots;
        std::size_t start = w.one_start ? w.from : next_start(h_, subj_, w.from);
        for (; start != kNone && start <= limit; start = w.one_start ? kNone : next_start(h_, subj_, start + 1)) {
            for (std::size_t k = 0; k < nslots; ++k) caps[k] = -1;
            caps[0] = static_cast<Pos>(start);
            jobs.clear();
            if (!jobs.push(job(0, static_cast<Pos>(start)))) return Found::kGaveUp;
            while (!jobs.empty()) {
                std::uint64_t j = jobs.pop();
                std::uint32_t pc = static_cast<std::uint32_t>(j >> 32);
                std::size_t pos = static_cast<std::uint32_t>(j);
                if (pc & 0x80000000u) {
                    caps[pc & 0xffu] = static_cast<Pos>(pos);
                    continue;
                }
                if (!follow(pc, pos, w, limit, width, seen, budget, jobs, caps)) {
                    if (failed_ || (budget == 0 && callers)) return Found::kGaveUp;
                    if (budget == 0) return Found::kNo;
                    continue;
                }
                return Found::kYes;
            }
            // Trying a start costs a step too, so that a subject with many
            // starts and no match also meets the caller's bound.
            if (budget == 0) return callers ? Found::kGaveUp : Found::kNo;
            --budget;
        }
        return Found::kNo;
    }

private:
    // Follows one path of the backtracker from (pc, pos) until it fails
    // (false) or matches (true, caps[1] set). Alternatives and capture
    // slots to restore go on `jobs`.
    bool follow(std::uint32_t pc, std::size_t pos, const Window &w, std::size_t limit, std::size_t width,
                std::uint64_t *seen, std::size_t &budget, JobStack &jobs, Pos *caps) {
        const Inst *const inst = v_.inst;
        const unsigned char *const s = subj_.s;
        const std::size_t n = n_, nslots = h_.nslots, from = w.from;
        for (;;) {
            if (pc >= n || budget == 0) return false;
            --budget;
            const Inst in = inst[pc];
            if (in.flags & prog::kJoin) {
                const std::size_t join = (in.flags >> 1) & prog::kJoinMask;
                if (join >= h_.njoin) return false;
                std::size_t bit = join * width + (pos - from);
                std::uint64_t mask = std::uint64_t{1} << (bit % 64);
                if (seen[bit / 64] & mask) return false;
                seen[bit / 64] |= mask;
            }
            switch (in.op) {
            case prog::kByte: {
                // The literal text from here, up to the next instruction
                // other paths lead into, in one go (each byte still one
                // step of the budget).
                std::size_t run = in.y;
                if (run == 0 || run > n - pc || run - 1 > budget) run = 1;
                if (limit - pos < run) return false;
                for (std::size_t k = 0; k < run; ++k) {
                    if (s[pos + k] != inst[pc + k].arg) return false;
                }
                budget -= run - 1;
                pc += static_cast<std::uint32_t>(run);
                pos += run;
                break;
            }
            case prog::kAny:
            case prog::kClass:
                if (pos >= limit || !takes(v_, in, s[pos])) return false;
                ++pc;
                ++pos;
                break;
            case prog::kSplit:
                if ((in.flags & prog::kGreedyRun) && w.until == kNone && in.x < n) {
                    // The loop takes its longest run, and only the way out
                    // at its end is tried: every way out at a byte the loop
                    // takes fails at once, as the continuation cannot begin
                    // with one (nor can a match end there when it could end
                    // at any position; then it has ended at the first).
                    // Where the loop's instruction was tried before at a
                    // position, the run stops there, as the plain loop's
                    // would.
                    const Inst body = inst[in.x];
                    const std::size_t join = (body.flags >> 1) & prog::kJoinMask;
                    if (!(body.flags & prog::kJoin) || join >= h_.njoin) return false;
                    for (;;) {
                        if (budget == 0) return false;
                        --budget;
                        std::size_t bit = join * width + (pos - from);
                        std::uint64_t mask = std::uint64_t{1} << (bit % 64);
                        if (seen[bit / 64] & mask) break;
                        seen[bit / 64] |= mask;
                        if (pos >= limit || !takes(v_, body, s[pos])) break;
                        ++pos;
                    }
                    pc = in.y;
                    break;
                }
                if (in.x + 1u == pc && in.y == pc + 1u && (inst[in.x].flags & prog::kJoin)) {
                    // A loop over the one instruction before it: the same
                    // steps as going round through the switch, in a tight
                    // loop (way back, instruction tried, byte taken).
                    const Inst body = inst[in.x];
                    const std::size_t join = (body.flags >> 1) & prog::kJoinMask;
                    if (join >= h_.njoin ||
                        (body.op != prog::kByte && body.op != prog::kAny && body.op != prog::kClass)) {
                        return false;
                    }
                    const bool guarded = (in.flags & prog::kGuarded) != 0;
                    for (;;) {
                        if (!guarded || (pos < limit && s[pos] == in.arg)) {
                            if (!jobs.push(job(in.y, static_cast<Pos>(pos)))) {
                                failed_ = true;
                                return false;
                            }
                        }
                        if (budget < 2) return false;
                        budget -= 2;
                        std::size_t bit = join * width + (pos - from);
                        std::uint64_t mask = std::uint64_t{1} << (bit % 64);
                        if (seen[bit / 64] & mask) return false;
                        seen[bit / 64] |= mask;
                        if (pos >= limit || !takes(v_, body, s[pos])) return false;
                        ++pos;
                    }
                }
                if ((in.flags & prog::kGuarded) && (pos >= limit || s[pos] != in.arg)) {
                    pc = in.x;  // the second way would fail at its first byte
                    break;
                }
                if (!jobs.push(job(in.y, static_cast<Pos>(pos)))) {
                    failed_ = true;
                    return false;
                }
                pc = in.x;
                break;
            case prog::kSave:
                if (in.arg >= nslots) return false;
                if (!jobs.push(restore(in.arg, caps[in.arg]))) {
                    failed_ = true;
                    return false;
                }
                caps[in.arg] = static_cast<Pos>(pos);
                ++pc;
                break;
            case prog::kEnd:
                if (pos != subj_.len) return false;
                ++pc;
                break;
            case prog::kMatch:
                if (w.until != kNone && pos != w.until) return false;
                caps[1] = static_cast<Pos>(pos);
                return true;
            default:
                return false;
            }
        }
    }

    bool failed_ = false;  // out of memory
};

}  // namespace

Found backtrack(const prog::View &v, Subject subj, const Window &w, Pos *caps, std::size_t max_steps) {
    Backtracker b(v, subj);
    return b.run(w, max_steps, caps);
}

}  // namespace orv::re::engine
