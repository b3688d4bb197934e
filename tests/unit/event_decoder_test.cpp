// The event decoder: message parts, the rules of the message ids, composed
// values and their bounds, the SCI port and node name lookups against a
// fake status command and configuration, and text from Java.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../fuzz/modified_utf8.hpp"
#include "event/port_scans.hpp"
#include "event/syslog_decoder.hpp"
#include "jni/java_text.hpp"
#include "kit/numbers.hpp"
#include "orvadm/events.h"
#include "platform/regcmp/regcmp.hpp"
#include "temp_tree.hpp"

namespace {

using orv::event::Event;
using orv::event::MessageParts;

// The id runs from the first "ID[" to the next ']' and must contain a dot; its last dot parts
// prefix and number, either of which may be empty. The description begins three characters on from
// the ']', whatever the two between are: "ID[a.b.c.7]xyz" leaves "z", and "ID[a.1]:  two" keeps
// its second blank.
TEST(EventMessageParts, SplitsIdPrefixNumberAndDescription) {
    struct Case {
        std::string text;
        bool ok;
        std::string id, prefix, number, description;
    } cases[] = {
        {"no id here", false, "", "", "", ""},
        {"ID[abc", false, "", "", "", ""},
        {"ID[abc]: no dot", false, "", "", "", ""},
        {"] ID[late", false, "", "", "", ""},
        {"Dec 22 node1 vlkd[12]: ID[QTRXcluster.vlk.vlkd.1001]: adapter 0 up", true, "QTRXcluster.vlk.vlkd.1001",
         "QTRXcluster.vlk.vlkd", "1001", "adapter 0 up"},
        {"ID[a.b.c.7]xyz", true, "a.b.c.7", "a.b.c", "7", "z"},
        {"ID[a.1]x ID[b.2]: y", true, "a.1", "a", "1", "ID[b.2]: y"},  // the first id and its first ']'
        {"ID[a.]: x", true, "a.", "a", "", "x"},
        {"ID[.5]: x", true, ".5", "", "5", "x"},
        {"ID[a.1]", true, "a.1", "a", "1", ""},
        {"ID[a.1]:", true, "a.1", "a", "1", ""},  // ends before the description would begin
        {"ID[a.1]: ", true, "a.1", "a", "1", ""},
        {"ID[a.1]:  two", true, "a.1", "a", "1", " two"},
        {"ID[ID[a.1]]: x", true, "ID[a.1", "ID[a", "1", " x"},
    };
    for (const Case &c : cases) {
        std::optional<MessageParts> p = orv::event::split_message(c.text);
        // Stops here on a mismatch, because the checks below read through p.
        ASSERT_EQ(p.has_value(), c.ok) << c.text;
        if (!p) continue;
        EXPECT_EQ(std::string(p->id), c.id) << c.text;
        EXPECT_EQ(std::string(p->prefix), c.prefix) << c.text;
        EXPECT_EQ(std::string(p->number), c.number) << c.text;
        EXPECT_EQ(std::string(p->description), c.description) << c.text;
    }
}

// Leading blanks and one sign are accepted and reading stops at the first other character, so
// "0x10" is 0 and " \t12ab" is 12. A number out of range ends at the nearest limit of int:
// "99999999999" gives INT_MAX.
TEST(EventMessageParts, MessageNumberReadsAsAtoi) {
    struct Case {
        const char *text;
        int value;
    } cases[] = {
        {"1001", 1001},
        {"", 0},
        {"x", 0},
        {" \t12ab", 12},
        {"-3", -3},
        {"+4", 4},
        {"0x10", 0},
        {"007", 7},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const Case &c : cases) EXPECT_EQ(orv::atoi_clamped(c.text), c.value) << c.text;
}

// An entry made as the loader makes it.
struct TestEntry {
    // The entry points into the two strings of this object, so they must live as long as it does
    // and must not be changed after this.
    explicit TestEntry(const std::string &id, const std::string &pattern) : type(id), re(pattern) {
        entry.sType = type.data();
        entry.sRE = re.data();
        // The result is null when the pattern does not compile; tests check it before decoding
        // where the pattern comes from a table.
        entry.pCompiledRE = orv::re::compile(pattern);
    }
    // Only the compiled pattern is freed here. The other two pointers belong to the strings, which
    // release themselves.
    ~TestEntry() { std::free(entry.pCompiledRE); }
    // A copy would point into the strings of the first object, and both would free the same
    // compiled pattern.
    TestEntry(const TestEntry &) = delete;
    TestEntry &operator=(const TestEntry &) = delete;
    std::string type, re;
    SyslogRE entry{};
};

// Port lookups that answer from fixed tables and count their calls.
struct FakePorts {
    // One line per lookup, in the order made, so that a case can also demand that no lookup took
    // place.
    std::vector<std::string> asked;
    // Only adapter 1, at port 1.4, and node 2 on switch 0, at port 0.2, are known; everything else
    // has no port. Both functions hold the address of this object, so it must stay where it is
    // while they are in use.
    orv::event::PortLookup lookup{[this](std::string_view adapter) -> std::optional<std::string> {
                                      asked.push_back("adapter " + std::string(adapter));
                                      if (adapter == "1") return "1.4";
                                      return std::nullopt;
                                  },
                                  [this](std::string_view sw, std::string_view node) -> std::optional<std::string> {
                                      asked.push_back("switch " + std::string(sw) + " node " + std::string(node));
                                      if (sw == "0" && node == "2") return "0.2";
                                      return std::nullopt;
                                  }};
};

// One message and what must come of it. When ok is false, the expected fields of the event are not
// read, but printed and asked still count.
struct DecodeCase {
    const char *name;
    std::string id;
    std::string pattern;
    std::string description;
    bool ok;
    std::string resource, master, misc;
    const char *ds_type;
    std::string printed;
    std::vector<std::string> asked;
};

// These prefixes end with the dot, so that a case only appends the message number.
const std::string kVlkd = "QTRXcluster.vlk.vlkd.";
const std::string kMonitor = "QTRXcluster.vlk.monitor.";
const std::string kLoghost = "QTRXcluster.loghost.";
const std::string kSvc = "QTRXcluster.ha.svcenrol.";
// Expected on standard output when a port lookup has no answer; the event is then dropped.
const std::string kNoPort = "ORV::SyslogDecoderImpl:no matching port found\n";
// $0 and $1 as the first two words, $2 to $4 as the optional words after.
const std::string kWords =
    "([a-z0-9_.-]*)$0 ([a-z0-9_.-]*)$1( ([a-z0-9_.-]*)$2){0,1}( ([a-z0-9_.-]*)$3){0,1}( ([a-z0-9_.-]*)$4){0,1}";

// The pattern first fills $0 to $4; prefix and number of the id then choose a rule that may
// rewrite $0 or drop the event. For monitor 5010 the text "0 m 2" sets $0 to 0, $1 to m and $2 to
// 2; the lookup of switch 0 and node 2 answers 0.2, which becomes the resource name, while m is
// the master and 2 the miscellaneous text. A type found in the prefix instead builds "$1.TYPE.$0",
// so "inst lhost" becomes "lhost.ORACLE.inst".
TEST(EventDecode, RulesOfTheMessageIds) {
    const DecodeCase cases[] = {
        // $0 rewritten as an SCI adapter name.
        {"scid 1001", kVlkd + "1001", kWords, "0 m", true, "scid0", "m", "", nullptr, "", {}},
        {"scid 4001", kVlkd + "4001", kWords, "3 m", true, "scid3", "m", "", nullptr, "", {}},
        // $0, an adapter, becomes its port.
        {"adapter 1051", kVlkd + "1051", kWords, "1 m", true, "1.4", "m", "", nullptr, "", {"adapter 1"}},
        {"adapter 4051", kVlkd + "4051", kWords, "1 m", true, "1.4", "m", "", nullptr, "", {"adapter 1"}},
        {"adapter without port", kVlkd + "1051", kWords, "7 m", false, "", "", "", nullptr, kNoPort, {"adapter 7"}},
        // $0, a switch, becomes the port of the node in $2.
        {"switch 5010",
         kMonitor + "5010",
         kWords,
         "0 m 2",
         true,
         "0.2",
         "m",
         "2",
         nullptr,
         "------QTRXcluster.vlk.monitor.5010 received\n",
         {"switch 0 node 2"}},
        {"switch 6010",
         kMonitor + "6010",
         kWords,
         "0 m 2",
         true,
         "0.2",
         "m",
         "2",
         nullptr,
         "------QTRXcluster.vlk.monitor.6010 received\n",
         {"switch 0 node 2"}},
        {"switch without port",
         kMonitor + "5010",
         kWords,
         "1 m 2",
         false,
         "",
         "",
         "",
         nullptr,
         "------QTRXcluster.vlk.monitor.5010 received\n" + kNoPort,
         {"switch 1 node 2"}},
        // Logical host messages only for nfs.
        {"loghost 1050 nfs", kLoghost + "1050", kWords, "nfs lh1", true, "nfs", "lh1", "", "NFS", "", {}},
        {"loghost 3010 nfs", kLoghost + "3010", kWords, "nfs lh1", true, "nfs", "lh1", "", "NFS", "", {}},
        {"loghost other", kLoghost + "1050", kWords, "oracle lh1", false, "", "", "", nullptr, "", {}},
        {"loghost NFS is not nfs", kLoghost + "1050", "([A-Z]+)$0", "NFS", false, "", "", "", nullptr, "", {}},
        {"loghost other number", kLoghost + "1051", kWords, "oracle lh1", true, "oracle", "lh1", "", nullptr, "", {}},
        // Service registration: $0 becomes its data-service type.
        {"svcenrol 2001", kSvc + "2001", kWords, "ha-oracle x", true, "ORACLE", "x", "", "ORACLE", "", {}},
        {"svcenrol 2002", kSvc + "2002", kWords, "nshttp x", true, "HTTP", "x", "", "HTTP", "", {}},
        {"svcenrol 2003", kSvc + "2003", kWords, "sap_oracle x", true, "ORACLE", "x", "", "ORACLE", "", {}},
        {"svcenrol 2004", kSvc + "2004", kWords, "dns_nfs x", true, "DNS", "x", "", "DNS", "", {}},
        {"svcenrol no type", kSvc + "2001", kWords, "webserver x", false, "", "", "", nullptr, "", {}},
        {"svcenrol 2005 has no rule",
         kSvc + "2005",
         kWords,
         "webserver x",
         true,
         "webserver",
         "x",
         "",
         nullptr,
         "",
         {}},
        // An empty $0 skips every rule.
        {"empty $0 scid", kVlkd + "1001", kWords, " m", true, "", "m", "", nullptr, "", {}},
        {"empty $0 adapter", kVlkd + "1051", kWords, " m", true, "", "m", "", nullptr, "", {}},
        {"empty $0 switch", kMonitor + "5010", kWords, " m 2", true, "", "m", "2", nullptr, "", {}},
        {"empty $0 loghost", kLoghost + "1050", kWords, " m", true, "", "m", "", nullptr, "", {}},
        {"empty $0 svcenrol", kSvc + "2001", kWords, " m", true, "", "m", "", nullptr, "", {}},
        // A data-service type in the id prefix composes the resource name.
        {"prefix oracle",
         "QTRXcluster.ha.Oracle.100",
         kWords,
         "inst lhost",
         true,
         "lhost.ORACLE.inst",
         "lhost",
         "",
         "ORACLE",
         "",
         {}},
        {"prefix sap_oracle", "x.sap_oracle.1", kWords, "i l", true, "l.ORACLE.i", "l", "", "ORACLE", "", {}},
        {"prefix with empty $1", "QTRXcluster.ha.nfs.7", kWords, "i ", true, ".NFS.i", "", "", "NFS", "", {}},
        {"prefix with empty $0: no name", "QTRXcluster.ha.nfs.7", kWords, " l", true, "", "l", "", "NFS", "", {}},
        {"prefix, $1 before an empty $0",
         "QTRXcluster.ha.nfs.1",
         "m=([a-z]*)$1 r=([a-z]*)$0;",
         "m=lhb r=;",
         true,
         "",
         "lhb",
         "",
         "NFS",
         "",
         {}},
        {"prefix, $1 before $0",
         "QTRXcluster.ha.nfs.1",
         "m=([a-z]*)$1 r=([a-z]*)$0;",
         "m=lhb r=x;",
         true,
         "lhb.NFS.x",
         "lhb",
         "",
         "NFS",
         "",
         {}},
        {"number carries no type", "QTRXcluster.ha.x.oracle", kWords, "i l", true, "i", "l", "", nullptr, "", {}},
        // Miscellaneous text: $2, then $3, then $4 only after a non-empty $3.
        {"misc 2", "a.1", kWords, "r m two", true, "r", "m", "two", nullptr, "", {}},
        {"misc 2 3 4", "a.1", kWords, "r m two three four", true, "r", "m", "two:three:four", nullptr, "", {}},
        {"misc 2 - 4", "a.1", kWords, "r m two  four", true, "r", "m", "two", nullptr, "", {}},
        {"misc - 3", "a.1", kWords, "r m  three", true, "r", "m", ":three", nullptr, "", {}},
        {"misc - 3 4", "a.1", kWords, "r m  three four", true, "r", "m", ":three:four", nullptr, "", {}},
        // Return values above $4 are not used.
        {"values above 4", "a.1", "(x)$5(y)$0", "xy", true, "y", "", "", nullptr, "", {}},
        // No match.
        {"no match",
         "a.1",
         "^([0-9]+)$0$",
         "abc",
         false,
         "",
         "",
         "",
         nullptr,
         "ORV:: SyslogDecoderImpl: failed to parse message - RE = ^([0-9]+)$0$, Text = abc\n",
         {}},
    };
    for (const DecodeCase &c : cases) {
        TestEntry e(c.id, c.pattern);
        ASSERT_NE(e.entry.pCompiledRE, nullptr) << c.name;
        // The "]: " is just what split_message skips, so the parts give back the id and the
        // description of the case unchanged.
        std::string text = "host tag: ID[" + c.id + "]: " + c.description;
        std::optional<MessageParts> parts = orv::event::split_message(text);
        ASSERT_TRUE(parts) << c.name;
        FakePorts ports;
        // The capture encloses decode alone and ends before the next ASSERT, so a failing case
        // cannot leave it running.
        testing::internal::CaptureStdout();
        std::optional<Event> ev = orv::event::decode(*parts, e.entry, ports.lookup);
        std::string printed = testing::internal::GetCapturedStdout();
        // Output and lookups are compared before the test for an event, so that dropped messages
        // are held to them as well.
        EXPECT_EQ(printed, c.printed) << c.name;
        EXPECT_EQ(ports.asked, c.asked) << c.name;
        ASSERT_EQ(ev.has_value(), c.ok) << c.name;
        if (!ev) continue;
        // The prefix of the id becomes the resource type as it stands, while ds_type holds the
        // type found in it or in $0.
        EXPECT_EQ(ev->resource_type, std::string(parts->prefix)) << c.name;
        EXPECT_EQ(ev->message_num, orv::atoi_clamped(parts->number)) << c.name;
        // The description stays the original text even when a rule has rewritten $0.
        EXPECT_EQ(ev->description, c.description) << c.name;
        EXPECT_EQ(ev->resource_name, c.resource) << c.name;
        EXPECT_EQ(ev->current_master, c.master) << c.name;
        EXPECT_EQ(ev->misc, c.misc) << c.name;
        if (c.ds_type == nullptr)
            EXPECT_EQ(ev->ds_type, nullptr) << c.name;
        else
            EXPECT_STREQ(ev->ds_type, c.ds_type) << c.name;
    }
}

// Each value is cut to 255 bytes, and so is each text composed from them. The name would be 255 b,
// ".ORACLE." and 255 a, so only the b remain. The miscellaneous text takes 200 c, a colon and 54
// more c, which makes 255 and leaves no room for $4.
TEST(EventDecode, ValuesAreBoundedTo255Bytes) {
    FakePorts ports;
    TestEntry e("QTRXcluster.ha.oracle.1", "([a-z]*)$0 ([a-z]*)$1 ([a-z]*)$2 ([a-z]*)$3 ([a-z]*)$4");
    const std::string a(300, 'a'), b(300, 'b'), c(200, 'c');
    std::string text = "ID[" + e.type + "]: " + a + " " + b + " " + c + " " + c + " " + c;
    std::optional<MessageParts> parts = orv::event::split_message(text);
    ASSERT_TRUE(parts);
    std::optional<Event> ev = orv::event::decode(*parts, e.entry, ports.lookup);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->values[0], std::string(255, 'a'));
    EXPECT_EQ(ev->current_master, std::string(255, 'b'));
    EXPECT_EQ(ev->resource_name, std::string(255, 'b'));  // "$1.ORACLE.$0" cut at 255
    EXPECT_EQ(ev->misc, c + ":" + std::string(54, 'c'));
    // The position of "]: " plus 3 is where the description starts, so this is its full length in
    // the message.
    EXPECT_EQ(ev->description.size(), text.size() - (text.find("]: ") + 3));  // the description is not cut

    // A cut never splits a UTF-8 sequence: 254 ASCII bytes and then a
    // two-byte character leave 254 bytes.
    TestEntry u("a.1", "(.*)$0");
    // Byte 255 would be \xc3, the first half of the character, so a plain cut would leave it
    // without its second byte.
    std::string utf = "ID[a.1]: " + std::string(254, 'x') + "\xc3\xa9" + "tail";
    parts = orv::event::split_message(utf);
    ev = orv::event::decode(*parts, u.entry, ports.lookup);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->resource_name, std::string(254, 'x'));
}

// No time is measured: a matcher that took exponential time would show as a test that does not
// end.
TEST(EventDecode, HostileMessagesTakeLinearTime) {
    // A pattern that backtracking engines take exponential time on, and a
    // long message: the matcher's time is linear, so this ends.
    FakePorts ports;
    // The pattern needs a b that the text does not have, so the match can fail only after the
    // whole text has been considered.
    TestEntry e("a.1", "((a*)*)$0b");
    std::string text = "ID[a.1]: " + std::string(100000, 'a');
    std::optional<MessageParts> parts = orv::event::split_message(text);
    // A failed match prints the pattern and the whole text, here 100000 characters; capturing
    // keeps them out of the test output.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(orv::event::decode(*parts, e.entry, ports.lookup));
    testing::internal::GetCapturedStdout();
}

// A line counts when a colon-separated part of its first field equals "sci #" and the adapter; the
// switch must then come before the port in the later fields, and the two are joined by a dot.
// Equality matters, as adapter 1 must not match "sci #10". A line with a switch but no port yields
// nothing, and the complete line after it supplies both numbers.
TEST(EventPortScan, AdapterLines) {
    struct Case {
        const char *adapter;
        // The lines of the command's output, fed one at a time; line ends, "\r\n" included, must
        // not get into the port.
        std::vector<std::string> lines;
        const char *port;  // null: none
    } cases[] = {
        {"0", {"vlk: sci #0: adapter; switch_id# 0; port_id# 3\n"}, "0.3"},
        {"1",
         {"vlk: sci #0: adapter; switch_id# 0; port_id# 3\n", "vlk: sci #1: adapter; switch_id# 1; port_id# 3\n"},
         "1.3"},
        {"1", {"vlk: sci #10: adapter; switch_id# 1; port_id# 3\n"}, nullptr},  // part must equal, not begin
        {"1", {"vlk: sci #1; switch_id# 1; port_id# 5"}, "1.5"},                // the part ends field 1
        {"1", {"vlk: sci #1: a; port_id# 5; switch_id# 1\n"}, nullptr},         // port before switch
        {"1", {"vlk: sci #1: a; switch_id# 1\n", "vlk: sci #1: a; switch_id# 0; port_id# 2\n"}, "0.2"},
        {"1", {"vlk: sci #1: a; switch_id# 1; x; port_id# 7\r\n"}, "1.7"},
        {"1", {"vlk: other: a; switch_id# 1; port_id# 7\n"}, nullptr},
        {"1", {"junk", "", ";;;", "vlk: sci #1:", " sci #1;"}, nullptr},
        {"1",
         {"vlk: sci #1: first; switch_id# 0; port_id# 1\n", "vlk: sci #1: second; switch_id# 1; port_id# 1\n"},
         "0.1"},  // the first line that yields both ends the scan
        {"$(touch x)", {"vlk: sci #$(touch x): a; switch_id# 9; port_id# 9\n"}, "9.9"},
    };
    for (const Case &c : cases) {
        orv::event::AdapterPortScan scan(c.adapter);
        // Feeding goes on after a match, so a later line for the same adapter must leave the
        // result alone.
        for (const std::string &l : c.lines) scan.feed(l);
        if (c.port == nullptr)
            EXPECT_FALSE(scan.result()) << c.adapter << " " << c.lines[0];
        else
            EXPECT_EQ(scan.result().value_or("<none>"), c.port) << c.adapter << " " << c.lines[0];
    }
}

// A port line belongs to the nearest switch header above it, so the scan has to remember the
// current switch from line to line. That is why alpha is 0.0 for switch 0 but 1.4 for switch 1,
// and why gamma is not found on switch 0.
TEST(EventPortScan, PortHostLines) {
    // Switch 10 begins with the digit of switch 1, and alphabet begins with alpha and alph, so
    // switch and host must both match as a whole.
    const std::vector<std::string> report = {
        "vlk: Switch Serial Number 7000\n",
        "vlk: Switch_id# 0: ports 8\n",
        "vlk: port_id# 0: host_name = alpha\n",
        "vlk: port_id# 1: host_name = beta\n",
        "vlk: Switch_id# 1: ports 8\n",
        "vlk: port_id# 4: host_name = alpha\n",
        "vlk: port_id# 5: host_name = gamma\n",
        "vlk: Switch_id# 10: ports 8\n",
        "vlk: port_id#  6:host_name=delta\n",
        "vlk: port_id# 8 : host_name = zeta\n",  // scanf: the colon must follow the number,
        "vlk: port_id# 7: host_name = alphabet\n",
        "vlk: port_id# x: host_name = epsilon\n",
    };
    struct Case {
        const char *sw, *host, *port;
    } cases[] = {
        {"0", "alpha", "0.0"},   {"0", "beta", "0.1"},    {"1", "alpha", "1.4"},    {"1", "gamma", "1.5"},
        {"0", "gamma", nullptr},  // under another switch's header
        {"1", "delta", nullptr}, {"10", "delta", "10.6"}, {"10", "alpha", nullptr}, {"10", "epsilon", nullptr},
        {"10", "zeta", nullptr}, {"2", "alpha", nullptr}, {"1", "alph", nullptr},
    };
    for (const Case &c : cases) {
        // Each case reads the same report with a new scan, since a scan keeps its switch and its
        // result.
        orv::event::SwitchPortScan scan(c.sw, c.host);
        for (const std::string &l : report) scan.feed(l);
        if (c.port == nullptr)
            EXPECT_FALSE(scan.result()) << c.sw << " " << c.host;
        else
            EXPECT_EQ(scan.result().value_or("<none>"), c.port) << c.sw << " " << c.host;
    }
}

// A cluster root with a fake SCI status command and a configuration file.
class EventLookupTest : public testing::Test {
protected:
    // Builds the files first and leaves running the command to the tests. GoogleTest makes a new
    // fixture object for each test, so each starts with a new tree and without an args file.
    void SetUp() override {
        const char *old = std::getenv("ORVADM_ROOT");
        // The old value is copied before setenv, which may make the pointer from getenv invalid.
        if (old != nullptr) saved_ = old;
        // Kept apart from the text, so that a variable that was set but empty is not unset in the
        // end.
        had_root_ = old != nullptr;
        setenv("ORVADM_ROOT", tree.root().c_str(), 1);
        // The cluster name sim is also the base name of the configuration file written next.
        tree.write("etc/opt/QTRXcluster/conf/default_clustername", "sim\n");
        tree.write("etc/opt/QTRXcluster/conf/sim.cdb",
                   "cluster.node.0.hostname: alpha\n"
                   "cluster.node.1.hostname: beta\n"
                   "cluster.node.12.hostname: gamma\n");
        // The fake command appends its argument count to the file args, which runs reads back. It
        // reports alpha on port 2 and beta on port 3 of switch 0, and adapters 0 and 1 on port 2
        // of switches 0 and 1. gamma is configured as node 12 but is on no port, which gives a
        // node with a name and no answer.
        std::string script = tree.write("opt/QTRXvlk/bin/linkscan",
                                        "#!/bin/sh\n"
                                        "echo \"$#\" >> \"$ORVADM_ROOT/args\"\n"
                                        "echo 'vlk: Switch_id# 0: ports 8; x'\n"
                                        "echo 'vlk: port_id# 2: host_name = alpha; state'\n"
                                        "echo 'vlk: port_id# 3: host_name = beta; state'\n"
                                        "echo 'vlk: sci #0: adapter; id 0; ok; switch_id# 0; port_id# 2; end'\n"
                                        "echo 'vlk: sci #1: adapter; id 1; ok; switch_id# 1; port_id# 2; end'\n");
        // The script has to be executable, or it could not be started as a command.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // Runs before the tree is destroyed, so the variable does not outlast the directory it names.
    void TearDown() override {
        if (had_root_)
            setenv("ORVADM_ROOT", saved_.c_str(), 1);
        else
            unsetenv("ORVADM_ROOT");
    }
    // How many times the fake ran, each time with no arguments.
    int runs() {
        // If the fake has not run, the file is missing, the first getline fails and the count is
        // 0.
        std::ifstream in(tree.path("args"));
        int n = 0;
        // Each run leaves one line, and a line other than "0" means that the command was given
        // arguments.
        for (std::string line; std::getline(in, line); ++n) EXPECT_EQ(line, "0");
        return n;
    }
    orv::test::TempTree tree;
    std::string saved_;
    bool had_root_ = false;
};

// Ids are compared as text, not as numbers: "1" finds beta, but "01", "+1" and "1 " find nothing.
TEST_F(EventLookupTest, NodeNamesFromTheConfigurationFile) {
    struct Case {
        const char *id, *name;
    } cases[] = {
        {"0", "alpha"},  {"1", "beta"}, {"12", "gamma"}, {"2", nullptr}, {"01", nullptr},          {"-1", nullptr},
        {"+1", nullptr}, {"", nullptr}, {"1 ", nullptr}, {"x", nullptr}, {"99999999999", nullptr},
    };
    for (const Case &c : cases) {
        char *name = getNodeNameFromId(c.id);
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr) << c.id;
        else
            EXPECT_STREQ(name, c.name) << c.id;
        // The name belongs to the caller; free accepts the null of a failed lookup.
        std::free(name);
    }
    EXPECT_EQ(getNodeNameFromId(nullptr), nullptr);
}

// Adapter 1 is reported on switch 1, port 2, hence "1.2". Node 1 is beta, which switch 0 has on
// port 3, hence "0.3".
TEST_F(EventLookupTest, PortNamesThroughTheStatusCommand) {
    char *port = nullptr;
    EXPECT_EQ(getPortName1("1", &port), 1);
    EXPECT_STREQ(port, "1.2");
    std::free(port);
    EXPECT_EQ(getPortName1("2", &port), 0);
    // The pointer still held the address freed above, so null here shows that a failed call resets
    // it.
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(getPortName2("0", "1", &port), 1);
    EXPECT_STREQ(port, "0.3");
    std::free(port);
    EXPECT_EQ(getPortName2("0", "12", &port), 0);  // gamma is on no port
    EXPECT_EQ(getPortName2("0", "5", &port), 0);   // no host name: the command is not run
    EXPECT_EQ(getPortName1(nullptr, &port), 0);
    EXPECT_EQ(getPortName2(nullptr, "1", &port), 0);
    // The runs are adapters 1 and 2 and nodes 1 and 12. Node 5 has no host name and the last two
    // calls have a null argument, so these three stop before the command.
    EXPECT_EQ(runs(), 4);
}

// The values are only compared with the text the command prints, so none of them matches a line
// and none becomes part of what is run.
TEST_F(EventLookupTest, MessageValuesNeverReachTheCommandLine) {
    const char *hostile[] = {"$(touch pwned)", "`touch pwned`", "1; touch pwned", "'\"; touch pwned #",
                             "1\ntouch pwned"};
    for (const char *value : hostile) {
        char *port = nullptr;
        EXPECT_EQ(getPortName1(value, &port), 0) << value;
        // Node 0 has the name alpha, so this call gets past the name lookup and does run the
        // command.
        EXPECT_EQ(getPortName2(value, "0", &port), 0) << value;
    }
    // The file is looked for under the root and in the working directory of the test, where a
    // relative touch would create it.
    EXPECT_FALSE(std::filesystem::exists(tree.path("pwned")));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    // Five values with two calls each; runs also checks that no run received an argument.
    EXPECT_EQ(runs(), 10);
}

// The bytes the library reads and the modified UTF-8 of their Java string,
// both ways: what goes out comes back as the same bytes.
TEST(EventJavaText, BytesAndJavaStringsBothWays) {
    // The same text as the library's bytes and as the modified UTF-8 of its Java string. A byte
    // that is not part of valid UTF-8 becomes the unit 0xDC00 plus its value: \xff is U+DCFF,
    // written \xed\xb3\xbf. Each byte of a broken sequence is mapped by itself, so the way back
    // can restore it exactly.
    struct Case {
        std::string bytes, java;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {std::string("a\0b", 3),
         "a\xc0\x80"
         "b"},
        {"\xc3\xa9", "\xc3\xa9"},  // valid UTF-8 is kept
        {"\xe2\x82\xac", "\xe2\x82\xac"},
        {"\xf0\x9f\x98\x80", "\xed\xa0\xbd\xed\xb8\x80"},  // above U+FFFF: a surrogate pair
        {"x\xff"
         "y",
         "x\xed\xb3\xbf"
         "y"},                                                     // a stray byte: U+DCFF
        {"\x80", "\xed\xb2\x80"},                                  // U+DC80
        {"\xc0\x80", "\xed\xb3\x80\xed\xb2\x80"},                  // an overlong NUL is two stray bytes
        {"\xed\xb2\x80", "\xed\xb3\xad\xed\xb2\xb2\xed\xb2\x80"},  // UTF-8 of a surrogate: three stray bytes
        {"\xe0\x81\x81", "\xed\xb3\xa0\xed\xb2\x81\xed\xb2\x81"},  // overlong "A": three stray bytes
        {"\xe0\x9f\xbf", "\xed\xb3\xa0\xed\xb2\x9f\xed\xb2\xbf"},  // overlong U+07FF: three stray bytes
        {"\xe0\xa0\x80", "\xe0\xa0\x80"},                          // U+0800, the first of three bytes
        {"\xed\x9f\xbf", "\xed\x9f\xbf"},                          // U+D7FF, the last before the surrogates
        {"caf\xc3", "caf\xed\xb3\x83"},                            // a character cut after its first byte
        {"\xe2\x82", "\xed\xb3\xa2\xed\xb2\x82"},
        {"\xf4\x90\x80\x80", "\xed\xb3\xb4\xed\xb2\x90\xed\xb2\x80\xed\xb2\x80"},  // above U+10FFFF
        {std::string(300, 'a') + "\xff", std::string(300, 'a') + "\xed\xb3\xbf"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(orv::jni::to_modified_utf8(c.bytes), c.java) << c.java;
        std::u16string units;
        // Decodes the expected text into UTF-16 units with a separate decoder, so the way back
        // does not depend on to_modified_utf8.
        ASSERT_TRUE(fuzz::java_units(c.java, units)) << c.java;
        // jchar and char16_t are distinct types of the same width, so the units are copied one by
        // one.
        std::basic_string<jchar> java(units.begin(), units.end());
        EXPECT_EQ(orv::jni::from_java_units(java.data(), java.size()), c.bytes) << c.java;
    }
    // A unit that is not plain ASCII at any place of a longer text, where
    // the ASCII run is read several units at a time: the run before it and
    // the text after it are kept.
    const struct {
        // The units lie at the edges of ASCII or have one byte that looks like it: 0x7F00 has the
        // high byte 0x7F and the low byte 0, so a test by bytes instead of whole units could take
        // it for ASCII. 0xDCFF stands for the single byte \xff.
        jchar unit;
        std::string bytes;
    } odd[] = {{0, std::string(1, '\0')}, {0x7F, "\x7f"},   {0x80, "\xc2\x80"},      {0x100, "\xc4\x80"},
               {0x7F00, "\xe7\xbc\x80"},  {0xDCFF, "\xff"}, {0xFF01, "\xef\xbc\x81"}};
    for (const auto &o : odd) {
        // Moving the odd unit through all thirteen places puts it at each offset of a group of
        // units and also in the remainder after the last full group.
        for (std::size_t at = 0; at < 13; ++at) {
            std::basic_string<jchar> units;
            std::string want;
            for (std::size_t k = 0; k < 13; ++k) {
                // The other units are the letters from a to m by position, so a lost, doubled or
                // shifted unit shows in the result.
                units.push_back(k == at ? o.unit : static_cast<jchar>('a' + k));
                want += k == at ? o.bytes : std::string(1, static_cast<char>('a' + k));
            }
            EXPECT_EQ(orv::jni::from_java_units(units.data(), units.size()), want) << o.unit << " at " << at;
            if (o.unit == 0) {  // for C strings, U+0000 in its two-byte form
                // The units before it are one byte each, so the place of the unit is also its
                // offset in want. The replacement changes want itself, which is why this check
                // comes after the plain one.
                EXPECT_EQ(orv::jni::from_java_units(units.data(), units.size(), true), want.replace(at, 1, "\xc0\x80"))
                    << at;
            }
        }
    }
    // Units that no bytes make: their UTF-8 form. For C strings, U+0000
    // keeps its two-byte form: such a name names nothing.
    const jchar lone[] = {0xD83D, 'x', 0xDC00, 0, 0xDCFF};
    // The high surrogate has no partner after it and U+DC00 lies below U+DC80, where the stray
    // bytes start, so both take their three-byte form; U+DCFF becomes the byte \xff again. That
    // makes 3 + 1 + 3 + 1 + 1 = 9 bytes, and the length is given because the text contains a null
    // byte.
    EXPECT_EQ(orv::jni::from_java_units(lone, 5), std::string("\xed\xa0\xbdx\xed\xb0\x80\0\xff", 9));
    EXPECT_EQ(orv::jni::from_java_units(lone, 5, true), "\xed\xa0\xbdx\xed\xb0\x80\xc0\x80\xff");
}

}  // namespace
