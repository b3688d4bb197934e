// The event map and log-message mix of the event benchmarks: 120 patterns
// (twelve message forms of cluster daemons, each for ten subsystems) and
// 2000 message descriptions drawn for random entries, one in ten written in
// another entry's form so that it does not fit its own pattern. The mix is
// the same in every run (fixed seed).
//
// bench_regex matches the descriptions against the patterns directly;
// bench_decode_mix puts them into whole log messages with a message id per
// entry and writes the map as an event map file, so that the decoder in C++
// and decodeSyslog in the JVM read the same map and the same messages.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace orv::bench::event_mix {

using Rng = std::mt19937;

inline int num(Rng &r, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); }

inline std::string word(Rng &r, int lo, int hi, const char *alphabet = "abcdefghijklmnopqrstuvwxyz") {
    std::string s;
    int n = num(r, lo, hi);
    int k = static_cast<int>(std::strlen(alphabet));
    for (int i = 0; i < n; ++i) s += alphabet[num(r, 0, k - 1)];
    return s;
}
inline std::string host(Rng &r) { return word(r, 2, 6) + std::to_string(num(r, 1, 64)); }
inline std::string n(Rng &r, int lo, int hi) { return std::to_string(num(r, lo, hi)); }
inline std::string words(Rng &r) {
    std::string s = word(r, 3, 8);
    for (int k = num(r, 0, 3); k > 0; --k) s += " " + word(r, 2, 8);
    return s;
}

struct Template {
    const char *pattern;  // "{S}" stands for the subsystem
    std::function<std::string(Rng &, const std::string &)> make;
};

inline const std::vector<Template> &templates() {
    static const std::vector<Template> t = {
        {"{S}: node ([a-z][a-z0-9]*)$0 joined the cluster as member ([0-9]+)$2",
         [](Rng &r, const std::string &s) {
             return s + ": node " + host(r) + " joined the cluster as member " + n(r, 0, 63);
         }},
        {"{S}: node ([a-z][a-z0-9]*)$0 left the cluster \\(reason: ([a-z ]+)$2\\)",
         [](Rng &r, const std::string &s) {
             return s + ": node " + host(r) + " left the cluster (reason: " + words(r) + ")";
         }},
        {"{S} daemon started, version ([0-9]+\\.[0-9]+(\\.[0-9]+){0,1})$2 on ([a-z0-9]+)$1",
         [](Rng &r, const std::string &s) {
             return s + " daemon started, version " + n(r, 1, 9) + "." + n(r, 0, 20) +
                    (num(r, 0, 1) ? "." + n(r, 0, 9) : "") + " on " + host(r);
         }},
        {"{S}: SCI adapter ([0-9]+)$0 link is ([a-z]+)$2",
         [](Rng &r, const std::string &s) {
             return s + ": SCI adapter " + n(r, 0, 3) + " link is " + (num(r, 0, 1) ? "up" : "down");
         }},
        {"{S}: switch ([0-9]+)$0 port ([0-9]{1,2})$2 reports ([0-9]+)$3 ([a-z]+)$4 errors",
         [](Rng &r, const std::string &s) {
             return s + ": switch " + n(r, 0, 7) + " port " + n(r, 0, 15) + " reports " + n(r, 1, 9999) + " " +
                    word(r, 3, 9) + " errors";
         }},
        {"{S}: logical host ([A-Za-z0-9_-]+)$0 mastered by ([a-z0-9]+)$1",
         [](Rng &r, const std::string &s) {
             return s + ": logical host lh-" + word(r, 3, 10) + " mastered by " + host(r);
         }},
        {"{S}: data service ([A-Za-z]+)$0 instance ([A-Za-z0-9_]+)$1 ([a-z]+)$2 after ([0-9]+)$3 seconds",
         [](Rng &r, const std::string &s) {
             return s + ": data service " + word(r, 3, 8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") + " instance " +
                    word(r, 3, 12) + "_" + n(r, 0, 9) + (num(r, 0, 1) ? " started" : " stopped") + " after " +
                    n(r, 1, 600) + " seconds";
         }},
        {"^{S}\\[([0-9]+)$2\\]: disk group ([a-z0-9]+)$0 imported on ([a-z0-9]+)$1",
         [](Rng &r, const std::string &s) {
             return s + "[" + n(r, 100, 32000) + "]: disk group dg" + n(r, 0, 99) + " imported on " + host(r);
         }},
        {"{S}: fault monitor for ([^ ]+)$0 timed out after ([0-9]+)$2 ms, retry ([0-9]+)$3 of ([0-9]+)$4",
         [](Rng &r, const std::string &s) {
             return s + ": fault monitor for " + word(r, 3, 10) + "." + word(r, 2, 6) + " timed out after " +
                    n(r, 10, 90000) + " ms, retry " + n(r, 1, 5) + " of " + n(r, 5, 9);
         }},
        {"{S}: quorum device ([/a-z0-9]+)$0 reserved by node ([0-9]+)$2$",
         [](Rng &r, const std::string &s) {
             return s + ": quorum device /dev/rdsk/c" + n(r, 0, 9) + "t" + n(r, 0, 9) + "d0 reserved by node " +
                    n(r, 0, 63);
         }},
        {"{S}: public network adapter ([a-z]+[0-9]+)$0 failed over to ([a-z]+[0-9]+)$2 in group ([a-z0-9_]+)$3",
         [](Rng &r, const std::string &s) {
             return s + ": public network adapter hme" + n(r, 0, 3) + " failed over to qfe" + n(r, 0, 3) +
                    " in group nafo" + n(r, 0, 9);
         }},
        {"{S}: .*configuration ([A-Za-z]+)$0 changed: ([^=]+)$2=(.*)$3",
         [](Rng &r, const std::string &s) {
             return s + ": " + words(r) + " configuration " + word(r, 4, 10) + " changed: " + word(r, 3, 12) + "." +
                    word(r, 3, 8) + "=" + words(r);
         }},
    };
    return t;
}

inline const char *const kSubsystems[] = {"vlkd", "monitor", "loghost", "svcenrol", "ccd",
                                          "pnmd", "cvm",     "rgmd",    "netmon",   "fencing"};

struct Message {
    std::size_t entry;  // index into Mix::patterns of the entry the message is meant for
    std::string text;   // the description
};

struct Mix {
    std::vector<std::string> patterns;  // subsystem-major: entry = subsystem * forms + form
    std::vector<Message> messages;
    std::size_t bytes = 0;  // of all descriptions
};

inline std::size_t forms() { return templates().size(); }
inline const char *subsystem_of(std::size_t entry) { return kSubsystems[entry / forms()]; }

// A mix of every template for every name ("{S}" in the pattern), and 2000
// messages for random entries, one in ten in another entry's form; each
// message then goes through `finish` (if given).
inline Mix build(const std::vector<Template> &tpls, const char *const *names, std::size_t nnames, unsigned seed,
                 const std::function<void(Rng &, std::string &)> &finish = {}) {
    Mix m;
    for (std::size_t k = 0; k < nnames; ++k) {
        for (const Template &t : tpls) {
            std::string p = t.pattern;
            p.replace(p.find("{S}"), 3, names[k]);
            m.patterns.push_back(std::move(p));
        }
    }
    Rng r(seed);
    const std::size_t nt = tpls.size();
    for (int k = 0; k < 2000; ++k) {
        std::size_t entry = static_cast<std::size_t>(num(r, 0, static_cast<int>(m.patterns.size()) - 1));
        std::size_t tpl = entry % nt;
        if (num(r, 0, 9) == 0) tpl = (tpl + static_cast<std::size_t>(num(r, 1, static_cast<int>(nt) - 1))) % nt;
        std::string text = tpls[tpl].make(r, names[entry / nt]);
        if (finish) finish(r, text);
        m.messages.push_back({entry, std::move(text)});
        m.bytes += m.messages.back().text.size();
    }
    return m;
}

inline const Mix &mix() {
    static const Mix m = build(templates(), kSubsystems, std::size(kSubsystems), 12345);
    return m;
}

}  // namespace orv::bench::event_mix
