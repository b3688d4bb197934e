// The pattern compiler: pattern text -> syntax tree -> program (see
// regcmp_program.hpp), plus its C-style entry point. The syntax tree is
// only as deep as the groups nest, which the parser bounds, so the
// recursive walks below have a fixed worst-case depth.
#include "platform/regcmp/regcmp.hpp"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "kit/c_entry.hpp"
#include "platform/regcmp/regcmp_program.hpp"

namespace orv::re {
namespace {

using prog::Class;
using prog::Inst;

inline constexpr int kMaxCount = 255;  // largest bound of {m,u}
inline constexpr int kUnbounded = -1;

struct Node {
    enum Kind : std::uint8_t { kByte, kAny, kClass, kEnd, kSeq, kGroup, kRepeat } kind;
    std::uint8_t byte = 0;
    int index = -1;  // kClass: class; kGroup: return value or -1
    int min = 0, max = 0;
    std::vector<int> kids;  // kSeq: items; kGroup, kRepeat: one body

    explicit Node(Kind k) : kind(k) {}
};

// Node n of a parsed tree; node indices are never negative.
const Node &node_at(const std::vector<Node> &nodes, int n) { return nodes[static_cast<std::size_t>(n)]; }

class Parser {
public:
    explicit Parser(std::string_view text) : p_(text) {}

    // Parses the whole pattern; false when it is invalid.
    bool run() {
        if (!p_.empty() && p_[0] == '^') {
            anchored_ = true;
            i_ = 1;
        }
        root_ = sequence(0);
        return ok_ && i_ == p_.size();  // a ')' left over is unbalanced
    }

    bool anchored() const { return anchored_; }
    int root() const { return root_; }
    const std::vector<Node> &nodes() const { return nodes_; }
    const std::vector<Class> &classes() const { return classes_; }
    const int *group_order() const { return order_; }
    int groups() const { return ngroups_; }

private:
    bool at(char c) const { return i_ < p_.size() && p_[i_] == c; }
    bool at_quantifier() const { return at('*') || at('+') || at('{'); }

    int add(Node n) {
        nodes_.push_back(std::move(n));
        return static_cast<int>(nodes_.size() - 1);
    }
    int fail() {
        ok_ = false;
        return -1;
    }

    // Items up to a ')' or the end.
    int sequence(int depth) {
        Node seq(Node::kSeq);
        while (ok_ && i_ < p_.size() && p_[i_] != ')') {
            int item = atom(depth);
            if (!ok_) break;
            if (at_quantifier()) {
                int min = 0, max = 0;
                if (!quantifier(min, max)) return fail();
                if (at_quantifier()) return fail();  // a** or a{2}{3}
                Node rep(Node::kRepeat);
                rep.min = min;
                rep.max = max;
                rep.kids.push_back(item);
                item = add(std::move(rep));
            }
            seq.kids.push_back(item);
        }
        return ok_ ? add(std::move(seq)) : -1;
    }

    int atom(int depth) {
        unsigned char c = static_cast<unsigned char>(p_[i_]);
        switch (c) {
        case '(': {
            if (depth + 1 > kMaxNesting) return fail();
            ++i_;
            int body = sequence(depth + 1);
            if (!ok_ || !at(')')) return fail();
            ++i_;
            Node g(Node::kGroup);
            g.kids.push_back(body);
            if (i_ + 1 < p_.size() && p_[i_] == '$' && p_[i_ + 1] >= '0' && p_[i_ + 1] <= '9') {
                int n = p_[i_ + 1] - '0';
                if (used_ & (1u << n)) return fail();
                used_ |= 1u << n;
                order_[ngroups_++] = n;
                g.index = n;
                i_ += 2;
            }
            return add(std::move(g));
        }
        case '[':
            return bracket();
        case '.':
            ++i_;
            return add(Node(Node::kAny));
        case '\\':
            if (i_ + 1 >= p_.size()) return fail();
            i_ += 2;
            return literal(static_cast<unsigned char>(p_[i_ - 1]));
        case '*':
        case '+':
        case '{':
            return fail();  // nothing to repeat
        case '$':
            if (i_ + 1 == p_.size()) {
                ++i_;
                return add(Node(Node::kEnd));
            }
            break;
        default:
            break;
        }
        ++i_;
        return literal(c);
    }

    int literal(unsigned char c) {
        Node n(Node::kByte);
        n.byte = c;
        return add(std::move(n));
    }

    // [set] or [^set]; i_ is on the '['.
    int bracket() {
        ++i_;
        bool negate = at('^');
        if (negate) ++i_;
        Class set{};
        for (bool first = true;; first = false) {
            if (i_ >= p_.size()) return fail();
            unsigned char c = static_cast<unsigned char>(p_[i_]);
            if (c == ']' && !first) {
                ++i_;
                break;
            }
            if (i_ + 2 < p_.size() && p_[i_ + 1] == '-' && p_[i_ + 2] != ']') {
                unsigned char hi = static_cast<unsigned char>(p_[i_ + 2]);
                if (c > hi) return fail();
                for (unsigned b = c; b <= hi; ++b) set.add(static_cast<unsigned char>(b));
                i_ += 3;
            } else {
                set.add(c);
                ++i_;
            }
        }
        if (negate) {
            for (auto &b : set.bits) b = static_cast<std::uint8_t>(~b);
            set.bits['\n' >> 3] = static_cast<std::uint8_t>(set.bits['\n' >> 3] & ~(1u << ('\n' & 7)));
        }
        int members = 0, last = 0;
        for (int b = 0; b < 256; ++b) {
            if (set.has(static_cast<unsigned char>(b))) {
                ++members;
                last = b;
            }
        }
        if (members == 1) return literal(static_cast<unsigned char>(last));
        Node n(Node::kClass);
        n.index = intern(set);
        return add(std::move(n));
    }

    int intern(const Class &set) {
        for (std::size_t k = 0; k < classes_.size(); ++k) {
            if (std::memcmp(classes_[k].bits, set.bits, sizeof set.bits) == 0) return static_cast<int>(k);
        }
        classes_.push_back(set);
        return static_cast<int>(classes_.size() - 1);
    }

    // Reads a decimal bound below 256.
    bool number(int &out) {
        std::size_t start = i_;
        long v = 0;
        while (i_ < p_.size() && p_[i_] >= '0' && p_[i_] <= '9') {
            if (v <= kMaxCount) v = v * 10 + (p_[i_] - '0');
            ++i_;
        }
        if (i_ == start || v > kMaxCount) return false;
        out = static_cast<int>(v);
        return true;
    }

    // *, +, {m}, {m,} or {m,u}; i_ is on the quantifier.
    bool quantifier(int &min, int &max) {
        char q = p_[i_++];
        if (q == '*') {
            min = 0;
            max = kUnbounded;
            return true;
        }
        if (q == '+') {
            min = 1;
            max = kUnbounded;
            return true;
        }
        if (!number(min)) return false;
        if (at('}')) {
            ++i_;
            max = min;
            return true;
        }
        if (!at(',')) return false;
        ++i_;
        if (at('}')) {
            ++i_;
            max = kUnbounded;
            return true;
        }
        if (!number(max) || !at('}') || min > max) return false;
        ++i_;
        return true;
    }

    std::string_view p_;
    std::size_t i_ = 0;
    bool ok_ = true;
    bool anchored_ = false;
    int root_ = -1;
    unsigned used_ = 0;
    int order_[prog::kGroups] = {};
    int ngroups_ = 0;
    std::vector<Node> nodes_;
    std::vector<Class> classes_;
};

// Instruction counts saturate here, far above anything that fits a block.
inline constexpr std::uint64_t kTooBig = std::uint64_t{1} << 40;

std::uint64_t capped(std::uint64_t v) { return v > kTooBig ? kTooBig : v; }

class Emitter {
public:
    Emitter(const std::vector<Node> &nodes, const std::uint8_t *slot_of) : nodes_(nodes), slot_of_(slot_of) {}

    // Instructions that node n compiles to.
    std::uint64_t size(int n) const {
        const Node &node = node_at(nodes_, n);
        switch (node.kind) {
        case Node::kSeq: {
            std::uint64_t total = 0;
            for (int k : node.kids) total = capped(total + size(k));
            return total;
        }
        case Node::kGroup:
            return capped(size(node.kids[0]) + (node.index >= 0 ? 2 : 0));
        case Node::kRepeat: {
            std::uint64_t body = size(node.kids[0]);
            std::uint64_t min = static_cast<std::uint64_t>(node.min);
            if (node.max == kUnbounded) return capped(min == 0 ? body + 2 : min * body + 1);
            std::uint64_t extra = static_cast<std::uint64_t>(node.max - node.min);
            return capped(min * body + extra * (body + 1));
        }
        default:
            return 1;
        }
    }

    // Emits node n; reversed: the items of every sequence in reverse order,
    // without captures and without the end anchor.
    void emit(int n, bool reversed) {
        const Node &node = node_at(nodes_, n);
        switch (node.kind) {
        case Node::kByte:
            push(prog::kByte, node.byte);
            break;
        case Node::kAny:
            push(prog::kAny);
            break;
        case Node::kClass:
            push(prog::kClass, 0, static_cast<std::uint16_t>(node.index));
            break;
        case Node::kEnd:
            if (!reversed) push(prog::kEnd);
            break;
        case Node::kSeq:
            if (reversed) {
                for (auto k = node.kids.rbegin(); k != node.kids.rend(); ++k) emit(*k, reversed);
            } else {
                for (int k : node.kids) emit(k, reversed);
            }
            break;
        case Node::kGroup: {
            bool save = node.index >= 0 && !reversed;
            if (save) push(prog::kSave, slot_of_[node.index]);
            emit(node.kids[0], reversed);
            if (save) push(prog::kSave, static_cast<std::uint8_t>(slot_of_[node.index] + 1));
            break;
        }
        case Node::kRepeat:
            repeat(node, reversed);
            break;
        }
    }

    void match() { push(prog::kMatch); }

    std::vector<Inst> &code() { return code_; }

private:
    std::uint16_t here() const { return static_cast<std::uint16_t>(code_.size()); }

    std::size_t push(prog::Op op, std::uint8_t arg = 0, std::uint16_t x = 0, std::uint16_t y = 0) {
        code_.push_back(Inst{op, arg, x, y, 0});
        return code_.size() - 1;
    }

    // x{m,}: m-1 copies, then one copy looped (x+ is "B: x; split B, next").
    // x* is the same loop entered through one split, so every unbounded
    // repetition ends the same way. x{m,u}: m copies, then u-m optional
    // copies, each tried only after the one before it matched, all leaving
    // to the same end.
    void repeat(const Node &node, bool reversed) {
        int body = node.kids[0];
        if (node.max == kUnbounded) {
            std::size_t entry = 0;
            if (node.min == 0) entry = push(prog::kSplit);
            for (int k = 1; k < node.min; ++k) emit(body, reversed);
            std::uint16_t loop = here();
            emit(body, reversed);
            push(prog::kSplit, 0, loop, static_cast<std::uint16_t>(here() + 1));
            if (node.min == 0) {
                code_[entry].x = static_cast<std::uint16_t>(entry + 1);
                code_[entry].y = here();
            }
            return;
        }
        for (int k = 0; k < node.min; ++k) emit(body, reversed);
        std::vector<std::size_t> exits;
        for (int k = node.min; k < node.max; ++k) {
            std::size_t s = push(prog::kSplit);
            code_[s].x = here();
            exits.push_back(s);
            emit(body, reversed);
        }
        for (std::size_t s : exits) code_[s].y = here();
    }

    const std::vector<Node> &nodes_;
    const std::uint8_t *slot_of_;
    std::vector<Inst> code_;
};

// What every match starts with: the set of possible first bytes (unless the
// program can match the empty text) and a literal prefix when the program
// begins with fixed bytes.
void describe_start(const std::vector<Inst> &code, const std::vector<Class> &classes, prog::Header &h) {
    std::vector<bool> seen(code.size(), false);
    std::vector<std::uint16_t> todo{0};
    Class first{};
    bool empty_possible = false;
    while (!todo.empty() && !empty_possible) {
        std::uint16_t pc = todo.back();
        todo.pop_back();
        if (seen[pc]) continue;
        seen[pc] = true;
        const Inst &in = code[pc];
        switch (in.op) {
        case prog::kByte:
            first.add(in.arg);
            break;
        case prog::kAny:
            for (int b = 0; b < 256; ++b) {
                if (b != '\n') first.add(static_cast<unsigned char>(b));
            }
            break;
        case prog::kClass:
            for (int k = 0; k < 32; ++k) first.bits[k] |= classes[in.x].bits[k];
            break;
        case prog::kSplit:
            todo.push_back(in.y);
            todo.push_back(in.x);
            break;
        case prog::kSave:
            todo.push_back(static_cast<std::uint16_t>(pc + 1));
            break;
        default:  // kEnd, kMatch: a match can be empty
            empty_possible = true;
            break;
        }
    }
    if (!empty_possible) {
        h.first = first;
        h.flags |= prog::kFirstKnown;
    }
    std::size_t pc = 0;
    while (pc < code.size() && h.prefix_len < prog::kPrefixMax) {
        if (code[pc].op == prog::kSave) {
            ++pc;
        } else if (code[pc].op == prog::kByte) {
            h.prefix[h.prefix_len++] = code[pc].arg;
            ++pc;
        } else {
            break;
        }
    }
}

// Marks the instructions that more than one path reaches, and numbers
// them: the backtracker needs to remember only those (every other
// instruction is reached through its one predecessor, which was itself
// tried only once; instruction 0 is entered once per starting position).
void mark_joins(std::vector<Inst> &code, std::size_t rev_start, prog::Header &h) {
    std::vector<int> preds(code.size(), 0);
    preds[0] = 1;
    preds[rev_start] += 1;
    for (std::size_t pc = 0; pc < code.size(); ++pc) {
        const Inst &in = code[pc];
        if (in.op == prog::kSplit) {
            ++preds[in.x];
            ++preds[in.y];
        } else if (in.op != prog::kMatch && pc + 1 < code.size()) {
            ++preds[pc + 1];
        }
    }
    std::uint16_t joins = 0, splits = 0;
    for (std::size_t pc = 0; pc < rev_start; ++pc) {
        if (preds[pc] > 1) code[pc].flags = static_cast<std::uint16_t>(prog::kJoin | joins++ << 1);
        if (code[pc].op == prog::kSplit) ++splits;
    }
    h.njoin = joins;
    h.nsplit = splits;
    // The literal runs, counted from their ends.
    for (std::size_t pc = rev_start; pc-- > 0;) {
        if (code[pc].op != prog::kByte) continue;
        const bool more = pc + 1 < rev_start && code[pc + 1].op == prog::kByte && !(code[pc + 1].flags & prog::kJoin);
        const std::uint16_t after = more ? code[pc + 1].y : 0;
        code[pc].y = static_cast<std::uint16_t>(after + 1);
    }
}

// The bytes one consuming instruction takes.
Class bytes_of(const Inst &in, const std::vector<Class> &classes) {
    Class c{};
    if (in.op == prog::kByte) {
        c.add(in.arg);
    } else if (in.op == prog::kAny) {
        for (int b = 0; b < 256; ++b) {
            if (b != '\n') c.add(static_cast<unsigned char>(b));
        }
    } else if (in.op == prog::kClass) {
        c = classes[in.x];
    }
    return c;
}

// The bytes a thread at pc can take first (through splits and saves; kEnd
// and kMatch take none, and set `empty`).
Class first_bytes(const std::vector<Inst> &code, std::size_t end, std::uint16_t pc0, const std::vector<Class> &classes,
                  bool &empty) {
    Class first{};
    empty = false;
    std::vector<bool> seen(end, false);
    std::vector<std::uint16_t> todo{pc0};
    while (!todo.empty()) {
        std::uint16_t pc = todo.back();
        todo.pop_back();
        if (pc >= end || seen[pc]) continue;
        seen[pc] = true;
        const Inst &in = code[pc];
        if (in.op == prog::kSplit) {
            todo.push_back(in.x);
            todo.push_back(in.y);
        } else if (in.op == prog::kSave) {
            todo.push_back(static_cast<std::uint16_t>(pc + 1));
        } else if (in.op == prog::kEnd || in.op == prog::kMatch) {
            empty = true;
        } else {
            const Class c = bytes_of(in, classes);
            for (int k = 0; k < 32; ++k) first.bits[k] |= c.bits[k];
        }
    }
    return first;
}

// Marks the splits of the forward program whose second way must begin
// with one given byte (kGuarded), and the loops over one byte instruction
// whose continuation cannot begin with a byte the loop takes (kGreedyRun).
void mark_splits(std::vector<Inst> &code, std::size_t rev_start, const std::vector<Class> &classes) {
    for (std::size_t pc = 0; pc < rev_start; ++pc) {
        Inst &in = code[pc];
        if (in.op != prog::kSplit) continue;
        bool empty = false;
        const Class next = first_bytes(code, rev_start, in.y, classes, empty);
        int count = 0, only = 0;
        for (int b = 0; b < 256 && count < 2; ++b) {
            if (next.has(static_cast<unsigned char>(b))) {
                ++count;
                only = b;
            }
        }
        if (!empty && count == 1) {
            in.arg = static_cast<std::uint8_t>(only);
            in.flags = static_cast<std::uint16_t>(in.flags | prog::kGuarded);
        }
        if (in.x + 1u != pc || in.y != pc + 1) continue;
        const Inst &body = code[in.x];
        if (body.op != prog::kByte && body.op != prog::kAny && body.op != prog::kClass) continue;
        const Class takes = bytes_of(body, classes);
        bool apart = true;
        for (int k = 0; k < 32 && apart; ++k) apart = (takes.bits[k] & next.bits[k]) == 0;
        if (apart) in.flags = static_cast<std::uint16_t>(in.flags | prog::kGreedyRun);
    }
}

// Gathers the runs of literal bytes that every match contains: bytes in a
// row, through plain groups; the body of a repetition of at least one
// iteration has its own runs, not joined with what surrounds it.
void required_runs(const std::vector<Node> &nodes, int n, std::string &run, std::vector<std::string> &runs) {
    const Node &node = node_at(nodes, n);
    auto flush = [&runs](std::string &r) {
        if (!r.empty()) runs.push_back(r);
        r.clear();
    };
    switch (node.kind) {
    case Node::kByte:
        run.push_back(static_cast<char>(node.byte));
        break;
    case Node::kSeq:
        for (int k : node.kids) required_runs(nodes, k, run, runs);
        break;
    case Node::kGroup:
        required_runs(nodes, node.kids[0], run, runs);
        break;
    case Node::kRepeat:
        flush(run);
        if (node.min >= 1) {
            std::string inner;
            required_runs(nodes, node.kids[0], inner, runs);
            flush(inner);
        }
        break;
    default:
        flush(run);
        break;
    }
}

// The literal the subject is checked for before any matching: the longest
// required run (its first kNeedMax bytes), unless it is the literal prefix,
// which the search for a start already looks for.
void describe_need(const Parser &parser, prog::Header &h) {
    std::string run;
    std::vector<std::string> runs;
    required_runs(parser.nodes(), parser.root(), run, runs);
    if (!run.empty()) runs.push_back(run);
    const std::string_view prefix(reinterpret_cast<const char *>(h.prefix), h.prefix_len);
    std::string best;
    for (std::string &r : runs) {
        if (r.size() > prog::kNeedMax) r.resize(prog::kNeedMax);
        if (prefix.substr(0, r.size()) == r) continue;
        if (r.size() > best.size()) best = r;
    }
    h.need_len = static_cast<std::uint8_t>(best.size());
    std::memcpy(h.need, best.data(), best.size());
}

// A number no other block of this process has: a random base, then a
// counter stepped by an odd constant, so ids repeat only after 2^64 blocks.
std::uint64_t next_id() {
    static const std::uint64_t base = [] {
        std::uint64_t v = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device rd;
            v ^= (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
        } catch (...) {
        }
        return v;
    }();
    static std::atomic<std::uint64_t> counter{0};
    return base + counter.fetch_add(1, std::memory_order_relaxed) * 0x9e3779b97f4a7c15u;
}

// Splits the 256 byte values into classes that every instruction treats
// alike: each byte, class or "any but newline" test refines the partition.
void byte_classes(const std::vector<Inst> &code, const std::vector<Class> &classes, prog::Header &h) {
    int cls[256] = {};
    int count = 1;
    auto refine = [&](auto member) {
        int renumber[2][256];
        for (auto &r : renumber) {
            for (int &v : r) v = -1;
        }
        int next = 0;
        for (int b = 0; b < 256; ++b) {
            int in = member(static_cast<unsigned char>(b)) ? 1 : 0;
            int &slot = renumber[in][cls[b]];
            if (slot < 0) slot = next++;
            cls[b] = slot;
        }
        count = next;
    };
    std::vector<bool> seen_byte(256, false), seen_class(classes.size(), false);
    bool seen_any = false;
    for (const Inst &in : code) {
        if (in.op == prog::kByte && !seen_byte[in.arg]) {
            seen_byte[in.arg] = true;
            refine([&](unsigned char c) { return c == in.arg; });
        } else if (in.op == prog::kAny && !seen_any) {
            seen_any = true;
            refine([](unsigned char c) { return c == '\n'; });
        } else if (in.op == prog::kClass && !seen_class[in.x]) {
            seen_class[in.x] = true;
            refine([&](unsigned char c) { return classes[in.x].has(c); });
        }
    }
    for (int b = 0; b < 256; ++b) h.byteclass[b] = static_cast<std::uint8_t>(cls[b]);
    h.nbyteclass = static_cast<std::uint16_t>(count);
}

char *build(std::string_view pattern) {
    Parser parser(pattern);
    if (!parser.run()) return nullptr;

    prog::Header head{};
    head.magic = prog::kMagic;
    std::memset(head.slot_of, prog::kNoSlot, sizeof head.slot_of);
    for (int k = 0; k < parser.groups(); ++k) {
        head.slot_of[parser.group_order()[k]] = static_cast<std::uint8_t>(2 + 2 * k);
    }
    head.nslots = static_cast<std::uint8_t>(2 + 2 * parser.groups());
    if (parser.anchored()) head.flags |= prog::kAnchored;
    const std::vector<int> &items = node_at(parser.nodes(), parser.root()).kids;
    if (!items.empty() && node_at(parser.nodes(), items.back()).kind == Node::kEnd) head.flags |= prog::kEndAnchored;

    // The forward program, then the reversed one: both end in kMatch.
    Emitter emitter(parser.nodes(), head.slot_of);
    std::uint64_t ninst = 2 * (emitter.size(parser.root()) + 1);
    const std::size_t nclass = parser.classes().size();
    if (ninst > (kMaxBlock - sizeof(prog::Header)) / sizeof(Inst)) return nullptr;
    if (prog::block_size(static_cast<std::size_t>(ninst), nclass) > kMaxBlock) return nullptr;
    emitter.emit(parser.root(), false);
    emitter.match();
    std::vector<Inst> &code = emitter.code();
    const std::size_t rev_start = code.size();
    emitter.emit(parser.root(), true);
    emitter.match();
    head.rev_start = static_cast<std::uint16_t>(rev_start);
    describe_start(code, parser.classes(), head);
    describe_need(parser, head);
    mark_joins(code, rev_start, head);
    mark_splits(code, rev_start, parser.classes());
    head.id = next_id();
    byte_classes(code, parser.classes(), head);

    head.ninst = static_cast<std::uint16_t>(code.size());
    head.nclass = static_cast<std::uint16_t>(nclass);
    const std::size_t bytes = prog::block_size(code.size(), nclass);
    head.size = static_cast<std::uint32_t>(bytes);
    char *block = static_cast<char *>(std::malloc(bytes));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &head, sizeof head);
    std::memcpy(block + sizeof head, code.data(), code.size() * sizeof(Inst));
    if (nclass > 0) {
        std::memcpy(block + sizeof head + code.size() * sizeof(Inst), parser.classes().data(), nclass * sizeof(Class));
    }
    return block;
}

}  // namespace

char *compile(std::string_view pattern) {
    return c_entry(nullptr, [&] { return build(pattern); });
}

char *compile(std::initializer_list<std::string_view> parts) {
    return c_entry(nullptr, [&] {
        std::string joined;
        for (std::string_view part : parts) joined.append(part);
        return build(joined);
    });
}

}  // namespace orv::re

char *orv_regcmp(const char *first, ...) {
    if (first == nullptr) return nullptr;
    va_list ap;
    va_start(ap, first);
    // Every part is read before va_end, whatever happens while joining them.
    std::string joined;
    const bool ok = orv::c_entry(false, [&] {
        joined = first;
        while (const char *part = va_arg(ap, const char *)) joined.append(part);
        return true;
    });
    va_end(ap);
    return ok ? orv::re::compile(std::string_view(joined)) : nullptr;
}
