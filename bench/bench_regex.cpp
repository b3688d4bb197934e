// Speed of the event map's pattern matcher against RE2, PCRE2 with its JIT
// and the C library's POSIX regexec, all measured in this one process:
//
//  decode/*  an event map of 120 patterns and a mix of 2000 log-message
//            descriptions (one in ten does not fit its pattern), each
//            matched against its entry's pattern with the return values
//            copied into 256-byte buffers, as the event decoder does;
//  decode-long/*  the same with every message lengthened to 257-512 bytes;
//  decode-unseen/*  a second map of 120 patterns of other daemons' messages
//            and its 2000 messages of 80-400 bytes (syslog_mix.hpp);
//  adv/*     pattern and subject pairs that make backtracking engines slow,
//            or that need many DFA states, captures over the whole
//            subject or a byte the subject lacks, at 1 KiB and 64 KiB, in
//            nanoseconds per subject byte.
//
// The patterns are written in the event map's language and translated for
// the references: return-value groups become capture groups, other groups
// non-capturing ones (POSIX has none, so there every group captures).
// Before measuring, every message and every adversarial subject at 1 KiB is
// checked to give the same answer from every engine. Each timed iteration
// does the same work in every engine: one search filling the buffers. At the end the run prints one RATIO line per
// comparison (time of ours / time of the reference; below 1 means ours is faster). A reference that would take too long
// at 64 KiB (its growth measured at 1 and 4 KiB) is skipped and says so; PCRE2 stopping at its match limit is reported
// as giving up.
#include <benchmark/benchmark.h>
#include <regex.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if ORVADM_HAVE_RE2
#include <re2/re2.h>
#endif
#if ORVADM_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

#include "event_mix.hpp"
#include "platform/regcmp/regcmp.hpp"
#include "syslog_mix.hpp"

namespace {

// ---- Translation into the references' syntax -------------------------------

enum class Dialect { kPerl, kPosix };

struct Translated {
    std::string text;
    int group_of[10];  // return value n -> group number, or -1
    int groups = 0;    // capture groups in `text`
};

std::string hex_byte(unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    return buf;
}

std::string literal(unsigned char c, Dialect d) {
    if (d == Dialect::kPerl) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_') {
            return std::string(1, static_cast<char>(c));
        }
        return hex_byte(c);
    }
    if (std::strchr(".[]()*+?{}|^$\\", c) != nullptr && c != '\0') return std::string("\\") + static_cast<char>(c);
    return std::string(1, static_cast<char>(c));
}

// Reads the bracket expression at p[i] ('['), as the event map reads it;
// returns the index after it.
std::size_t read_set(std::string_view p, std::size_t i, bool set[256], bool &negate) {
    ++i;
    negate = i < p.size() && p[i] == '^';
    if (negate) ++i;
    for (int b = 0; b < 256; ++b) set[b] = false;
    for (bool first = true;; first = false) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == ']' && !first) return i + 1;
        if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
            for (unsigned b = c; b <= static_cast<unsigned char>(p[i + 2]); ++b) set[b] = true;
            i += 3;
        } else {
            set[c] = true;
            ++i;
        }
    }
}

std::string write_set(const bool set[256], bool negate, Dialect d) {
    std::string out = negate ? "[^" : "[";
    if (d == Dialect::kPerl) {
        for (int b = 0; b < 256;) {
            if (!set[b]) {
                ++b;
                continue;
            }
            int e = b;
            while (e + 1 < 256 && set[e + 1]) ++e;
            out += hex_byte(static_cast<unsigned char>(b));
            if (e > b) out += "-" + hex_byte(static_cast<unsigned char>(e));
            b = e + 1;
        }
        if (negate) out += "\\n";
        return out + "]";
    }
    // POSIX: ']' first, '-' last, '^' anywhere but first, no escapes.
    if (set[static_cast<unsigned char>(']')]) out += ']';
    std::string middle;
    for (int b = 1; b < 256;) {
        if (!set[b] || b == ']' || b == '-') {
            ++b;
            continue;
        }
        int e = b;
        while (e + 1 < 256 && set[e + 1] && e + 1 != ']' && e + 1 != '-') ++e;
        middle += static_cast<char>(b);
        if (e > b) {
            middle += '-';
            middle += static_cast<char>(e);
        }
        b = e + 1;
    }
    if (!middle.empty() && middle[0] == '^' && !set[static_cast<unsigned char>(']')]) middle = middle.substr(1) + "^";
    out += middle;
    if (set[static_cast<unsigned char>('-')]) out += '-';
    return out + "]";
}

bool translate(std::string_view p, Dialect d, Translated &out) {
    for (int &g : out.group_of) g = -1;
    out.groups = 0;
    out.text.clear();
    // Pair the parentheses first: a group's kind is known at its ')'.
    std::vector<std::size_t> close(p.size(), std::string::npos), stack;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '\\') {
            ++i;
        } else if (p[i] == '[') {
            bool set[256], neg;
            i = read_set(p, i, set, neg) - 1;
        } else if (p[i] == '(') {
            stack.push_back(i);
        } else if (p[i] == ')') {
            if (stack.empty()) return false;
            close[stack.back()] = i;
            stack.pop_back();
        }
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (i == 0 && c == '^') {
            out.text += '^';
        } else if (c == '\\') {
            out.text += literal(static_cast<unsigned char>(p[++i]), d);
        } else if (c == '[') {
            bool set[256], neg;
            i = read_set(p, i, set, neg) - 1;
            out.text += write_set(set, neg, d);
        } else if (c == '(') {
            std::size_t e = close[i];
            bool capture = e + 2 < p.size() && p[e + 1] == '$' && p[e + 2] >= '0' && p[e + 2] <= '9';
            if (capture || d == Dialect::kPosix) ++out.groups;
            if (capture) out.group_of[p[e + 2] - '0'] = out.groups;
            out.text += capture || d == Dialect::kPosix ? "(" : "(?:";
        } else if (c == ')') {
            out.text += ')';
            if (i + 2 < p.size() && p[i + 1] == '$' && p[i + 2] >= '0' && p[i + 2] <= '9') i += 2;
        } else if (c == '*' || c == '+' || c == '.') {
            out.text += static_cast<char>(c);
        } else if (c == '{') {
            while (p[i] != '}') out.text += p[i++];
            out.text += '}';
        } else if (c == '$' && i + 1 == p.size()) {
            out.text += '$';
        } else {
            out.text += literal(c, d);
        }
    }
    return true;
}

// ---- Engines ---------------------------------------------------------------

constexpr std::size_t kBuf = 256;  // the decoder's return-value buffers

struct Outcome {
    bool matched = false;
    std::size_t start = 0, end = 0;
    std::string value[5];
    bool set[5] = {};
    bool gave_up = false;
};

// One compiled pattern in every engine, with a call that matches a subject
// and copies $0..$4 into the caller's buffers.
class Engine {
public:
    virtual ~Engine() = default;
    virtual bool ok() const = 0;
    // Returns whether it matched; fills buffers of the groups that took part.
    // With out null it does only what the event decoder needs, and the same
    // work in every engine: one search that fills the buffers.
    virtual bool match(const std::string &subject, char (*bufs)[kBuf], Outcome *out) = 0;
    // Whether the last call stopped at a match limit without an answer.
    virtual bool gave_up() const { return false; }
};

void copy_value(char *buf, const char *data, std::size_t len) {
    if (len > kBuf - 1) len = kBuf - 1;
    std::memcpy(buf, data, len);
    buf[len] = '\0';
}

class Ours : public Engine {
public:
    explicit Ours(const std::string &pattern) : block_(orv::re::compile(pattern)) {}
    ~Ours() override { std::free(block_); }
    bool ok() const override { return block_ != nullptr; }
    bool match(const std::string &subject, char (*bufs)[kBuf], Outcome *out) override {
        char *ret[10] = {bufs[0], bufs[1], bufs[2], bufs[3], bufs[4]};
        const char *loc1 = nullptr;
        const char *after = orv_regex(block_, subject.c_str(), &loc1, ret, kBuf);
        if (after == nullptr) return false;
        if (out != nullptr) {
            out->matched = true;
            out->start = static_cast<std::size_t>(loc1 - subject.c_str());
            out->end = static_cast<std::size_t>(after - subject.c_str());
            orv::re::Captures caps;
            orv::re::search(block_, subject, nullptr, nullptr, &caps);
            for (int n = 0; n < 5; ++n) {
                if (caps.value[n]) {
                    out->set[n] = true;
                    out->value[n] = std::string(*caps.value[n]);
                }
            }
        }
        return true;
    }

private:
    char *block_;
};

class Posix : public Engine {
public:
    explicit Posix(const std::string &pattern) {
        ok_ = translate(pattern, Dialect::kPosix, t_) && regcomp(&re_, t_.text.c_str(), REG_EXTENDED) == 0;
    }
    ~Posix() override {
        if (ok_) regfree(&re_);
    }
    bool ok() const override { return ok_; }
    bool match(const std::string &subject, char (*bufs)[kBuf], Outcome *out) override {
        regmatch_t m[64];
        std::size_t n = static_cast<std::size_t>(t_.groups) + 1;
        if (regexec(&re_, subject.c_str(), n, m, 0) != 0) return false;
        for (int v = 0; v < 5; ++v) {
            int g = t_.group_of[v];
            if (g < 0 || m[g].rm_so < 0) continue;
            copy_value(bufs[v], subject.data() + m[g].rm_so, static_cast<std::size_t>(m[g].rm_eo - m[g].rm_so));
            if (out != nullptr) {
                out->set[v] = true;
                out->value[v] = subject.substr(m[g].rm_so, m[g].rm_eo - m[g].rm_so);
            }
        }
        if (out != nullptr) {
            out->matched = true;
            out->start = static_cast<std::size_t>(m[0].rm_so);
            out->end = static_cast<std::size_t>(m[0].rm_eo);
        }
        return true;
    }

private:
    Translated t_;
    regex_t re_;
    bool ok_ = false;
};

#if ORVADM_HAVE_RE2
class Re2 : public Engine {
public:
    explicit Re2(const std::string &pattern) {
        if (!translate(pattern, Dialect::kPerl, t_)) return;
        RE2::Options o;
        o.set_encoding(RE2::Options::EncodingLatin1);
        o.set_log_errors(false);
        re_ = std::make_unique<RE2>(t_.text, o);
    }
    bool ok() const override { return re_ && re_->ok(); }
    bool match(const std::string &subject, char (*bufs)[kBuf], Outcome *out) override {
        re2::StringPiece sub[11];
        int n = t_.groups + 1;
        if (!re_->Match(subject, 0, subject.size(), RE2::UNANCHORED, sub, n)) return false;
        for (int v = 0; v < 5; ++v) {
            int g = t_.group_of[v];
            if (g < 0 || sub[g].data() == nullptr) continue;
            copy_value(bufs[v], sub[g].data(), sub[g].size());
            if (out != nullptr) {
                out->set[v] = true;
                out->value[v] = std::string(sub[g].data(), sub[g].size());
            }
        }
        if (out != nullptr) {
            out->matched = true;
            out->start = static_cast<std::size_t>(sub[0].data() - subject.data());
            out->end = out->start + sub[0].size();
        }
        return true;
    }

private:
    Translated t_;
    std::unique_ptr<RE2> re_;
};
#endif

#if ORVADM_HAVE_PCRE2
class Pcre2 : public Engine {
public:
    explicit Pcre2(const std::string &pattern) {
        if (!translate(pattern, Dialect::kPerl, t_)) return;
        int err = 0;
        PCRE2_SIZE off = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(t_.text.c_str()), t_.text.size(), PCRE2_DOLLAR_ENDONLY, &err,
                              &off, nullptr);
        if (code_ == nullptr) return;
        jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
        data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
    ~Pcre2() override {
        if (data_ != nullptr) pcre2_match_data_free(data_);
        if (code_ != nullptr) pcre2_code_free(code_);
    }
    bool ok() const override { return code_ != nullptr && jit_ && data_ != nullptr; }
    bool match(const std::string &subject, char (*bufs)[kBuf], Outcome *out) override {
        int rc = pcre2_jit_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data_,
                                 nullptr);
        if (rc < 0) {
            if (out != nullptr && rc != PCRE2_ERROR_NOMATCH) out->gave_up = true;
            gave_up_ = rc != PCRE2_ERROR_NOMATCH;
            return false;
        }
        gave_up_ = false;
        PCRE2_SIZE *ov = pcre2_get_ovector_pointer(data_);
        for (int v = 0; v < 5; ++v) {
            int g = t_.group_of[v];
            if (g < 0 || g >= rc || ov[2 * g] == PCRE2_UNSET) continue;
            copy_value(bufs[v], subject.data() + ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
            if (out != nullptr) {
                out->set[v] = true;
                out->value[v] = subject.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
            }
        }
        if (out != nullptr) {
            out->matched = true;
            out->start = ov[0];
            out->end = ov[1];
        }
        return true;
    }
    bool gave_up() const override { return gave_up_; }

private:
    Translated t_;
    pcre2_code *code_ = nullptr;
    pcre2_match_data *data_ = nullptr;
    bool jit_ = false;
    bool gave_up_ = false;
};
#endif

using Factory = std::function<std::unique_ptr<Engine>(const std::string &)>;

struct EngineKind {
    const char *name;
    Factory make;
};

std::vector<EngineKind> engine_kinds() {
    std::vector<EngineKind> kinds;
    kinds.push_back({"ours", [](const std::string &p) { return std::make_unique<Ours>(p); }});
#if ORVADM_HAVE_RE2
    kinds.push_back({"re2", [](const std::string &p) { return std::make_unique<Re2>(p); }});
#endif
#if ORVADM_HAVE_PCRE2
    kinds.push_back({"pcre2-jit", [](const std::string &p) { return std::make_unique<Pcre2>(p); }});
#endif
    kinds.push_back({"posix", [](const std::string &p) { return std::make_unique<Posix>(p); }});
    return kinds;
}

// ---- The event map and the message mix ---------------------------------------

using orv::bench::event_mix::num;
using orv::bench::event_mix::Rng;
using orv::bench::event_mix::word;

struct Entry {
    std::string pattern;
    std::vector<std::unique_ptr<Engine>> engines;  // in engine_kinds() order
};

using orv::bench::event_mix::Message;

// Three message mixes: the event map's, the same messages made long, and
// a second map of other daemons' messages (syslog_mix.hpp), written apart
// from the first so that the matcher is not measured only on the mix it
// was tuned on.
inline constexpr int kMixes = 3;
inline constexpr const char *kMixName[kMixes] = {"mix", "long mix", "unseen mix"};
inline constexpr const char *kMixPrefix[kMixes] = {"decode/", "decode-long/", "decode-unseen/"};

struct Workload {
    std::vector<Entry> maps[2];  // the event map, the second map
    std::vector<Message> mix[kMixes];
    std::size_t bytes[kMixes] = {};
    const std::vector<Entry> &map(int which) const { return maps[which == 2 ? 1 : 0]; }
};

// The long mix: each message with a tail of words that takes it to between
// 257 and 512 bytes, as messages with long details are. The patterns that
// end in $ no longer fit it.
std::vector<Message> lengthened(const std::vector<Message> &mix) {
    Rng r(99);
    std::vector<Message> out = mix;
    for (Message &m : out) {
        const std::size_t want = static_cast<std::size_t>(num(r, 257, 512));
        while (m.text.size() < want) {
            m.text += ' ';
            m.text += word(r, 2, 10);
        }
        m.text.resize(want);
    }
    return out;
}

Workload &workload() {
    static Workload w = [] {
        Workload w;
        const auto kinds = engine_kinds();
        const orv::bench::event_mix::Mix *mixes[2] = {&orv::bench::event_mix::mix(), &orv::bench::syslog_mix::mix()};
        for (int k = 0; k < 2; ++k) {
            for (const std::string &pattern : mixes[k]->patterns) {
                Entry e;
                e.pattern = pattern;
                for (const auto &kind : kinds) e.engines.push_back(kind.make(e.pattern));
                w.maps[k].push_back(std::move(e));
            }
        }
        w.mix[0] = mixes[0]->messages;
        w.mix[1] = lengthened(mixes[0]->messages);
        w.mix[2] = mixes[1]->messages;
        for (int k = 0; k < kMixes; ++k) {
            for (const Message &msg : w.mix[k]) w.bytes[k] += msg.text.size();
        }
        return w;
    }();
    return w;
}

// Every engine must compile every pattern and give every message the same
// answer (the captures too, except POSIX, whose leftmost-longest rule may
// pick other ones).
bool check_workload(int which, std::string &why) {
    Workload &w = workload();
    const auto kinds = engine_kinds();
    for (const Entry &e : w.map(which)) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if (!e.engines[k]->ok()) {
                why = std::string(kinds[k].name) + " cannot compile " + e.pattern;
                return false;
            }
        }
    }
    char bufs[5][kBuf];
    std::size_t matched = 0;
    for (const Message &m : w.mix[which]) {
        const Entry &e = w.map(which)[m.entry];
        Outcome base;
        e.engines[0]->match(m.text, bufs, &base);
        matched += base.matched;
        for (std::size_t k = 1; k < kinds.size(); ++k) {
            Outcome o;
            e.engines[k]->match(m.text, bufs, &o);
            bool same = o.matched == base.matched;
            if (same && o.matched && std::strcmp(kinds[k].name, "posix") != 0) {
                same = o.start == base.start && o.end == base.end;
                for (int v = 0; v < 5; ++v) same = same && o.set[v] == base.set[v] && o.value[v] == base.value[v];
            }
            if (!same) {
                why = std::string(kinds[k].name) + " differs on '" + m.text + "' for " + e.pattern;
                return false;
            }
        }
    }
    std::printf("event map: %zu patterns; %s: %zu messages, %zu bytes, %zu match their pattern\n", w.map(which).size(),
                kMixName[which], w.mix[which].size(), w.bytes[which], matched);
    return true;
}

void BM_Decode(benchmark::State &state, int which, std::size_t kind) {
    Workload &w = workload();
    const std::vector<Message> &mix = w.mix[which];
    char bufs[5][kBuf];
    std::size_t matched = 0;
    for (auto _ : state) {
        for (const Message &m : mix) {
            for (auto &b : bufs) b[0] = '\0';
            matched += w.map(which)[m.entry].engines[kind]->match(m.text, bufs, nullptr);
            benchmark::DoNotOptimize(bufs);
        }
    }
    benchmark::DoNotOptimize(matched);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.bytes[which]));
    // Seconds per message (a rate, inverted); printed as ns below.
    state.counters["ns_per_msg"] = benchmark::Counter(static_cast<double>(state.iterations() * mix.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- Adversarial pairs ---------------------------------------------------

struct Adversary {
    const char *name;
    const char *pattern;
    std::function<std::string(std::size_t)> subject;  // of exactly the given length
    bool short_too = false;                           // also at 256 bytes, the length of a long log line
};

std::string fill(std::size_t len, char c, const std::string &tail) { return std::string(len - tail.size(), c) + tail; }

// Random a and b, then "a", k times "b" and "c".
std::string random_ab(std::size_t len, std::size_t k) {
    Rng r(11);
    std::string s;
    while (s.size() < len - k - 2) s += "ab"[num(r, 0, 1)];
    return s + "a" + std::string(k, 'b') + "c";
}

// Words and commas, then the tail.
std::string prose(std::size_t len, const std::string &tail) {
    Rng r(7);
    std::string s;
    while (s.size() < len) s += word(r, 1, 9) + (num(r, 0, 4) ? " " : ", ");
    return s.substr(0, len - tail.size()) + tail;
}

// Prose without a 'c' but for the last byte: every start stays alive
// until the last byte decides.
std::string without_c(std::size_t len) {
    std::string s = prose(len, "c");
    for (std::size_t k = 0; k + 1 < s.size(); ++k) {
        if (s[k] == 'c') s[k] = 'k';
    }
    return s;
}

const std::vector<Adversary> &adversaries() {
    static const std::vector<Adversary> a = {
        {"nested-star", "(a*)*b", [](std::size_t len) { return fill(len, 'a', ""); }},
        {"x+x+", "(x+x+)+y", [](std::size_t len) { return fill(len, 'x', "zy"); }},
        {"nested-counted", "(a{0,10}){0,10}b", [](std::size_t len) { return fill(len, 'a', "cb"); }},
        {"three-stars", "(.*)$0(.*)$1(.*)$2;end", [](std::size_t len) { return fill(len, 'x', ";enxd"); }},
        {"plain-scan", "([a-z]+)$0=([0-9]+)$1;", [](std::size_t len) { return prose(len, " key=12345;"); }},
        {"counted", "(a{1,20}){1,20}b", [](std::size_t len) { return fill(len, 'a', "cb"); }, true},
        {"counted-end", "(.{1,50}){1,5}x$", [](std::size_t len) { return prose(len, "x"); }, true},
        // Thousands of instructions, all busy once the subject is longer
        // than the program; the first is beyond RE2's repetition limit.
        {"counted-nested-2556", "((.{142}){0,6}){0,3}c", [](std::size_t len) { return without_c(len); }, true},
        {"counted-nested-1000", "((.{40}){0,5}){0,5}c", [](std::size_t len) { return without_c(len); }, true},
        {"many-states", "[ab]*a[ab]{12}c", [](std::size_t len) { return random_ab(len, 12); }},
        {"state-cap", "[ab]*a[ab]{20}c", [](std::size_t len) { return random_ab(len, 20); }},
        {"split-to-end", "([^=]*)$0=(.*)$1$",
         [](std::size_t len) { return std::string(len / 2, 'k') + "=" + std::string(len - len / 2 - 1, 'v'); }},
        {"required-missing", "([a-z]+)$0@([a-z]+)$1", [](std::size_t len) { return prose(len, " no address"); }},
    };
    return a;
}

struct AdvSetup {
    std::unique_ptr<Engine> engine;
    std::string subject;
};

// Time of one call, for deciding whether a reference can run at 64 KiB.
double one_call_seconds(Engine &e, const std::string &subject) {
    char bufs[5][kBuf];
    auto t0 = std::chrono::steady_clock::now();
    e.match(subject, bufs, nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr double kMaxCallSeconds = 0.25;

void BM_Adversary(benchmark::State &state, std::size_t adv, std::size_t kind, std::size_t len, std::string skip) {
    if (!skip.empty()) {
        state.SkipWithError(skip.c_str());
        for (auto _ : state) {
        }
        return;
    }
    const Adversary &a = adversaries()[adv];
    auto engine = engine_kinds()[kind].make(a.pattern);
    std::string subject = a.subject(len);
    char bufs[5][kBuf];
    bool gave_up = false;
    for (auto _ : state) {
        engine->match(subject, bufs, nullptr);
        gave_up = engine->gave_up();
        benchmark::DoNotOptimize(bufs);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * len));
    state.counters["ns_per_byte"] = benchmark::Counter(static_cast<double>(state.iterations() * len),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["gave_up"] = gave_up ? 1 : 0;
}

// Decides, from single calls at 1 and 4 KiB, whether a reference may run a
// case at `len`; returns the reason to skip, or "".
std::string skip_reason(std::size_t adv, std::size_t kind, std::size_t len) {
    if (kind == 0) return "";  // ours always runs
    const Adversary &a = adversaries()[adv];
    auto engine = engine_kinds()[kind].make(a.pattern);
    if (!engine->ok()) return "cannot compile";
    double t1 = one_call_seconds(*engine, a.subject(1024));
    if (t1 > kMaxCallSeconds) return "one call at 1 KiB takes " + std::to_string(t1) + " s";
    if (len <= 1024) return "";
    double t4 = one_call_seconds(*engine, a.subject(4096));
    double growth = std::log(std::max(t4, 1e-9) / std::max(t1, 1e-9)) / std::log(4.0);
    if (growth < 1) growth = 1;
    double predicted = t4 * std::pow(static_cast<double>(len) / 4096.0, growth);
    if (predicted > kMaxCallSeconds) {
        char why[160];
        std::snprintf(why, sizeof why, "grows as n^%.1f: one call at %zu KiB would take about %.3g s", growth,
                      len / 1024, predicted);
        return why;
    }
    return "";
}

// The subject lengths an adversarial pair is measured at.
std::vector<std::size_t> lengths(const Adversary &a) {
    std::vector<std::size_t> out;
    if (a.short_too) out.push_back(256);
    out.push_back(1024);
    out.push_back(64 * 1024);
    return out;
}

std::string size_name(std::size_t len) {
    return len < 1024 ? std::to_string(len) + "B" : std::to_string(len / 1024) + "KiB";
}

// ---- Ratios ----------------------------------------------------------------

struct Figure {
    double ns = 0;  // per message (decode) or per byte (adv)
    bool skipped = false;
    bool gave_up = false;
    std::string why;
};

class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            Figure f;
            if (r.error_occurred) {
                f.skipped = true;
                f.why = r.error_message;
            } else {
                auto per = r.counters.find("ns_per_msg");
                if (per == r.counters.end()) per = r.counters.find("ns_per_byte");
                if (per != r.counters.end()) f.ns = per->second.value * 1e9;
                auto gu = r.counters.find("gave_up");
                f.gave_up = gu != r.counters.end() && gu->second.value > 0;
            }
            figures[r.run_name.function_name] = f;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Figure> figures;
};

void print_ratios(const Collector &c) {
    const auto kinds = engine_kinds();
    auto line = [&](const std::string &what, const std::string &prefix, const char *unit) {
        auto ours = c.figures.find(prefix + "ours");
        if (ours == c.figures.end()) return;
        std::string figs = "ours " + std::to_string(ours->second.ns).substr(0, 8) + " " + unit;
        for (std::size_t k = 1; k < kinds.size(); ++k) {
            auto ref = c.figures.find(prefix + kinds[k].name);
            if (ref == c.figures.end()) continue;
            const Figure &f = ref->second;
            if (f.skipped) {
                std::printf("RATIO %-34s ours/%-9s  n/a   (%s skipped: %s)\n", what.c_str(), kinds[k].name,
                            kinds[k].name, f.why.c_str());
                continue;
            }
            std::printf("RATIO %-34s ours/%-9s %7.3f (ours %.2f, %s %.2f %s%s)\n", what.c_str(), kinds[k].name,
                        ours->second.ns / f.ns, ours->second.ns, kinds[k].name, f.ns, unit,
                        f.gave_up ? "; it gave up at its match limit, no answer" : "");
        }
    };
    line("decode (ns per message)", "decode/", "ns/msg");
    line("decode, long mix (ns per message)", "decode-long/", "ns/msg");
    line("decode, unseen mix (ns per message)", "decode-unseen/", "ns/msg");
    for (std::size_t a = 0; a < adversaries().size(); ++a) {
        for (std::size_t len : lengths(adversaries()[a])) {
            std::string name = std::string(adversaries()[a].name) + " " + size_name(len);
            line(name + " " + adversaries()[a].pattern, "adv/" + name + "/", "ns/B");
        }
    }
    // Growth: ns/byte at 64 KiB over ns/byte at 1 KiB, ours and each
    // reference's own, from the same run.
    for (std::size_t a = 0; a < adversaries().size(); ++a) {
        const std::string name = adversaries()[a].name;
        std::string out;
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            auto small = c.figures.find("adv/" + name + " 1KiB/" + kinds[k].name);
            auto big = c.figures.find("adv/" + name + " 64KiB/" + kinds[k].name);
            if (small == c.figures.end() || big == c.figures.end()) continue;
            char buf[64];
            if (small->second.skipped || big->second.skipped || small->second.ns <= 0) {
                std::snprintf(buf, sizeof buf, "  %s n/a", kinds[k].name);
            } else {
                std::snprintf(buf, sizeof buf, "  %s %.2f", kinds[k].name, big->second.ns / small->second.ns);
            }
            out += buf;
        }
        std::printf("GROWTH %-22s %-26s 64KiB/1KiB:%s\n", name.c_str(), adversaries()[a].pattern, out.c_str());
    }
}

}  // namespace

int main(int argc, char **argv) {
    std::string why;
    for (int which = 0; which < kMixes; ++which) {
        if (!check_workload(which, why)) {
            std::fprintf(stderr, "bench_regex: the engines disagree: %s\n", why.c_str());
            return 1;
        }
    }
    const auto kinds = engine_kinds();
    for (const Adversary &a : adversaries()) {
        const std::string subject = a.subject(1024);
        char bufs[5][kBuf];
        Outcome base;
        kinds[0].make(a.pattern)->match(subject, bufs, &base);
        for (std::size_t k = 1; k < kinds.size(); ++k) {
            if (std::strcmp(kinds[k].name, "posix") == 0) continue;
            auto ref = kinds[k].make(a.pattern);
            if (!ref->ok()) continue;  // beyond its limits: its rows say so
            Outcome o;
            ref->match(subject, bufs, &o);
            bool same = o.gave_up || (o.matched == base.matched && o.start == base.start && o.end == base.end);
            for (int v = 0; v < 5; ++v) same = same && (o.gave_up || o.value[v] == base.value[v]);
            if (!same) {
                std::fprintf(stderr, "bench_regex: %s differs on %s\n", kinds[k].name, a.pattern);
                return 1;
            }
        }
    }
    for (int which = 0; which < kMixes; ++which) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            std::string name = std::string(kMixPrefix[which]) + kinds[k].name;
            benchmark::RegisterBenchmark(name.c_str(), BM_Decode, which, k)
                ->MinTime(0.3)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (std::size_t a = 0; a < adversaries().size(); ++a) {
        for (std::size_t len : lengths(adversaries()[a])) {
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                std::string name = "adv/" + std::string(adversaries()[a].name) + " " + size_name(len) + "/" +
                                   kinds[k].name;
                benchmark::RegisterBenchmark(name.c_str(), BM_Adversary, a, k, len, skip_reason(a, k, len))
                    ->MinTime(0.1)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    print_ratios(collector);
    return 0;
}
