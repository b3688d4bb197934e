// A second pattern-and-message mix for the matcher benchmark, written apart
// from event_mix.hpp and unlike it: the messages of common Unix daemons
// (remote login, mail relay, kernel, cron, service manager, name server,
// address server, file server, multipath) as a site's event map would
// describe them, with two to five return values, patterns that begin with a
// class instead of literal text, dotted addresses in counted repeats,
// optional words, and text to the end of the line. 12 forms for 10 daemon
// names: 120 patterns, and 2000 messages of 80 to 400 bytes drawn for
// random entries, one in ten in another entry's form. Fixed seed.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "event_mix.hpp"

namespace orv::bench::syslog_mix {

using event_mix::Message;
using event_mix::Mix;
using event_mix::n;
using event_mix::num;
using event_mix::Rng;
using event_mix::Template;
using event_mix::word;

// The first and last parts start at 1 and stop at 254, the middle two span 0 to 255, so the result
// fits both the counted {1,3} form and the looser [0-9.]+ class in the patterns.
inline std::string ip(Rng &r) { return n(r, 1, 254) + "." + n(r, 0, 255) + "." + n(r, 0, 255) + "." + n(r, 1, 254); }
// Upper case only, because the mail form's queue id class is [A-F0-9] and lower-case digits would
// not match it.
inline std::string hex(Rng &r, int lo, int hi) { return word(r, lo, hi, "0123456789ABCDEF"); }
inline std::string mac(Rng &r) {
    std::string s;
    // A colon goes before each pair but the first: six pairs and five colons make the 17
    // characters that the DHCPACK pattern counts with {17}.
    for (int k = 0; k < 6; ++k) s += (k ? ":" : "") + word(r, 2, 2, "0123456789abcdef");
    return s;
}
// Words up to about `len` bytes, for the free text of a message.
inline std::string text(Rng &r, int lo, int hi) {
    std::string s = word(r, 3, 9);
    // The target is drawn once, before the loop, and is a lower bound: words are added whole, so
    // 39 bytes with a target of 40 can grow to 51 by a blank and an 11-byte word.
    const int want = num(r, lo, hi);
    while (static_cast<int>(s.size()) < want) s += " " + word(r, 2, 11);
    return s;
}
inline std::string stamp(Rng &r) {
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
    // A one-digit day gets a second blank, so the date keeps its width. Hours, minutes and seconds
    // start at 10 to have two digits without zero padding, which keeps the time at the 8
    // characters the session pattern counts.
    return std::string(kMonths[num(r, 0, 5)]) + (num(r, 0, 1) ? "  " + n(r, 1, 9) : " " + n(r, 10, 28)) + " " +
           n(r, 10, 23) + ":" + n(r, 10, 59) + ":" + n(r, 10, 59);
}

// Each entry pairs a pattern with the generator of its messages, and the two must change together:
// the generator puts s where the pattern has {S}, and each group marked $0, $1 and so on must find
// text of its class.
inline const std::vector<Template> &templates() {
    static const std::vector<Template> t = {
        {"{S}\\[([0-9]+)$0\\]: Accepted ([a-z]+)$1 for ([a-z_][a-z0-9_-]*)$2 from "
         "([0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3})$3 port ([0-9]+)$4 ssh2",
         [](Rng &r, const std::string &s) {
             return s + "[" + n(r, 300, 65000) + "]: Accepted " + (num(r, 0, 1) ? "publickey" : "password") + " for " +
                    word(r, 3, 10) + " from " + ip(r) + " port " + n(r, 1024, 65535) + " ssh2";
         }},
        {"{S}\\[([0-9]+)$0\\]: Failed password for (invalid user ){0,1}([a-z0-9_]+)$1 from ([0-9.]+)$2 port ([0-9]+)$3",
         [](Rng &r, const std::string &s) {
             // The words "invalid user " come with one of the draw's three values. Their group in
             // the pattern carries no $ number, so the user name is value 1 with or without them.
             return s + "[" + n(r, 300, 65000) + "]: Failed password for " + (num(r, 0, 2) ? "" : "invalid user ") +
                    word(r, 3, 10) + " from " + ip(r) + " port " + n(r, 1024, 65535) + " ssh2";
         }},
        {"{S}\\[[0-9]+\\]: ([A-F0-9]{10,12})$0: to=<([^>]+)$1>, relay=([^,]+)$2, delay=([0-9.]+)$3, "
         "status=([a-z]+)$4 \\(.*\\)$",
         [](Rng &r, const std::string &s) {
             // The relay value runs to the next comma, so it takes in the bracketed address and
             // ":25" as well as the host name.
             return s + "[" + n(r, 300, 65000) + "]: " + hex(r, 10, 12) + ": to=<" + word(r, 3, 9) + "@" +
                    word(r, 4, 9) + ".example>, relay=mx" + n(r, 1, 9) + "." + word(r, 4, 9) + ".example[" + ip(r) +
                    "]:25, delay=" + n(r, 0, 9) + "." + n(r, 1, 99) +
                    ", status=" + (num(r, 0, 3) ? "sent" : "deferred") + " (" + text(r, 40, 260) + ")";
         }},
        {"\\[ *([0-9]+\\.[0-9]+)$0\\] {S} ([a-z0-9]+)$1: NIC Link is ([A-Za-z]+)$2 ([0-9]+)$3 Mbps ([A-Za-z]+)$4 "
         "Duplex",
         [](Rng &r, const std::string &s) {
             // The message starts with "kernel: " while the pattern starts at the bracket, so a
             // match has to be found inside the text. The zero to four blanks of padding are what
             // " *" skips.
             return "kernel: [" + std::string(num(r, 0, 4), ' ') + n(r, 1, 99999) + "." + n(r, 100000, 999999) + "] " +
                    s + " eth" + n(r, 0, 3) + ": NIC Link is " + (num(r, 0, 3) ? "Up" : "Down") + " " +
                    (num(r, 0, 1) ? "1000" : "10000") + " Mbps " + (num(r, 0, 4) ? "Full" : "Half") +
                    " Duplex, Flow Control: " + (num(r, 0, 1) ? "RX/TX" : "None");
         }},
        {"([A-Z][a-z]{2} +[0-9]+ [0-9:]{8})$0 ([a-z0-9-]+)$1 {S}.*: session ([a-z]+)$2 for user ([a-z_][a-z0-9_]*)$3",
         [](Rng &r, const std::string &s) {
             // The pattern's ".*" has to pass "]: pam_unix(sshd:session)" before it reaches ":
             // session "; the inner ":session" has no blank after its colon and cannot end it
             // early.
             return stamp(r) + " " + word(r, 3, 8) + "-" + n(r, 1, 40) + " " + s + "[" + n(r, 300, 65000) +
                    "]: pam_unix(" + s + ":session): session " + (num(r, 0, 1) ? "opened" : "closed") + " for user " +
                    word(r, 3, 10) + (num(r, 0, 1) ? " by (uid=0)" : "");
         }},
        {"{S}: Out of memory: Killed process ([0-9]+)$0 \\(([^)]+)$1\\) total-vm:([0-9]+)$2kB, anon-rss:([0-9]+)$3kB",
         [](Rng &r, const std::string &s) {
             return s + ": Out of memory: Killed process " + n(r, 300, 65000) + " (" + word(r, 3, 14) +
                    ") total-vm:" + n(r, 10000, 9999999) + "kB, anon-rss:" + n(r, 1000, 999999) +
                    "kB, file-rss:" + n(r, 0, 9999) + "kB, shmem-rss:0kB, UID:" + n(r, 0, 2000) +
                    " pgtables:" + n(r, 100, 9999) + "kB oom_score_adj:0";
         }},
        {"{S}\\[([0-9]+)$0\\]: \\(([a-z_]+)$1\\) CMD \\((.*)$2\\)$",
         [](Rng &r, const std::string &s) {
             return s + "[" + n(r, 300, 65000) + "]: (" + word(r, 3, 8) + ") CMD (/usr/lib/" + word(r, 3, 9) + "/" +
                    word(r, 3, 12) + " " + text(r, 20, 300) + ")";
         }},
        {"{S}\\[1\\]: ([a-z0-9@_.-]+)$0\\.service: ([A-Z][a-z]+)$1 with result '([a-z-]+)$2'\\.",
         [](Rng &r, const std::string &s) {
             return s + "[1]: " + word(r, 3, 12) + "-" + word(r, 3, 8) +
                    ".service: " + (num(r, 0, 1) ? "Failed" : "Finished") + " with result '" +
                    (num(r, 0, 1) ? "exit-code" : "timeout") + "'.";
         }},
        {"{S}\\[[0-9]+\\]: client @0x[0-9a-f]+ ([0-9.]+)$0#([0-9]+)$1 \\(([a-z0-9.-]+)$2\\): query: ([a-z0-9.-]+)$3 "
         "IN ([A-Z]+)$4 [-+A-Z]*",
         [](Rng &r, const std::string &s) {
             // Drawn once and used twice, so the name in parentheses and the queried name, values
             // 2 and 3, are equal within a message.
             std::string name = word(r, 3, 12) + "." + word(r, 3, 9) + ".example";
             return s + "[" + n(r, 300, 65000) + "]: client @0x" + word(r, 12, 12, "0123456789abcdef") + " " + ip(r) +
                    "#" + n(r, 1024, 65535) + " (" + name + "): query: " + name + " IN " +
                    (num(r, 0, 1) ? "AAAA" : "A") + " " + (num(r, 0, 1) ? "+E(0)" : "-") + " (" + ip(r) + ")";
         }},
        {"{S}: DHCPACK on ([0-9.]+)$0 to ([0-9a-f:]{17})$1 (\\(([a-z0-9-]*)$2\\) ){0,1}via ([a-z0-9]+)$3",
         [](Rng &r, const std::string &s) {
             // The optional host name brings its own trailing blank, as the pattern's optional
             // group does, so "via" follows correctly in both cases. Without it, value 2 has no
             // text to take.
             return s + ": DHCPACK on " + ip(r) + " to " + mac(r) + " " +
                    (num(r, 0, 1) ? "(" + word(r, 3, 10) + ") " : "") + "via eth" + n(r, 0, 3);
         }},
        {"{S}: .*server ([a-z0-9.-]+)$0 not responding, ([a-z ]+)$1$",
         [](Rng &r, const std::string &s) {
             // The free text in front makes ".*" search for "server". The last value's class
             // includes the blank because "still trying" and "timed out" are two words that must
             // reach the end of the line.
             return s + ": " + text(r, 10, 200) + ": server fs" + n(r, 1, 20) + "." + word(r, 4, 8) +
                    " not responding, " + (num(r, 0, 1) ? "still trying" : "timed out");
         }},
        {"{S}: ([a-z]+)$0: ([a-z]+)$1 - path ([0-9]+:[0-9]+)$2 ([a-z]+)$3 \\(([0-9]+)$4 of [0-9]+ paths\\)",
         [](Rng &r, const std::string &s) {
             // The ranges meet at 4, so the remaining paths cannot outnumber the total.
             return s + ": mpath" + word(r, 1, 1) + ": sd" + word(r, 1, 2) + " - path " + n(r, 8, 135) + ":" +
                    n(r, 0, 255) + " " + (num(r, 0, 1) ? "failed" : "reinstated") + " (" + n(r, 0, 4) + " of " +
                    n(r, 4, 8) + " paths)";
         }},
    };
    return t;
}

// The names are not tied to the forms: each form is used with each name, so a DHCPACK line from
// sshd is a normal entry.
inline const char *const kDaemons[] = {"sshd",  "postfix/smtp", "e1000e", "CRON",       "systemd",
                                       "named", "dhcpd",        "nfs",    "multipathd", "kernel"};

// The first call builds the mix and later calls return the same object, so a first call inside a
// timed section would count the building too.
inline const Mix &mix() {
    // Short forms get the relaying host's syslog header in front, as a
    // relayed message has, to reach 80 bytes.
    static const Mix m = event_mix::build(templates(), kDaemons, std::size(kDaemons), 2718,
                                          [](Rng &r, std::string &text) {
                                              // The header adds 21 to 27 bytes, so a 60-byte text
                                              // becomes 81 to 87 bytes long. It also moves the
                                              // daemon name away from the start of the message.
                                              if (text.size() < 80)
                                                  text = stamp(r) + " " + word(r, 3, 8) + n(r, 1, 40) + " " + text;
                                          });
    return m;
}

}  // namespace orv::bench::syslog_mix
