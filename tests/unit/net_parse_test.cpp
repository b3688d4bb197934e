// The name splitting and status-line rules of the network, interconnect and
// parallel database providers, and the lines they read of a group report.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/group_report.hpp"
#include "core/net_parse.hpp"
#include "orvadm/records.h"
#include "platform/paths.hpp"

using namespace orv::net;

namespace {

// Compares the texts by content, not by pointer, and prints the input with a mismatch so that the
// failing row of a table can be found.
void expect_state(StateAnswer got, StateAnswer want, const char *input) {
    EXPECT_EQ(got.code, want.code) << input;
    EXPECT_STREQ(got.text, want.text) << input;
}

// The first dot splits, and later dots stay in the rest: "node1.grp.0" gives "node1" and "grp.0".
// Either part may be empty, but the dot must be there. The limit is on the whole name: 1019 + 4 =
// 1023 bytes fit, 1020 + 4 = 1024 do not.
TEST(NetNames, SplitsNodeNamesAtTheFirstDot) {
    struct Case {
        std::string name;
        bool ok;
        // Null in a row that splits means that the node is not compared, as for the long name.
        const char *node;
        const char *rest;
    };
    const Case cases[] = {
        {"node1.grp0", true, "node1", "grp0"},
        {"node1.grp.0", true, "node1", "grp.0"},
        {".grp0", true, "", "grp0"},
        {"node1.", true, "node1", ""},
        {"node1", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
        {std::string(1019, 'n') + ".grp", true, nullptr, "grp"},  // 1023 bytes fit
        {std::string(1020, 'n') + ".grp", false, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        auto got = split_node_name(c.name);
        ASSERT_EQ(got.has_value(), c.ok) << c.name;
        // Rows that must fail hold null for their parts, so the comparisons below may not be
        // reached for them.
        if (!got) continue;
        if (c.node) {
            EXPECT_EQ(got->node, c.node) << c.name;
        }
        EXPECT_EQ(got->rest, c.rest) << c.name;
    }
}

// The node ends at the first dot and the adapter starts after the last, so dots in between belong
// to the group: "node1.grp.a.net0" has the group "grp.a". Two dots are needed. With one, as in
// "node1.grp0", no group lies between them and the name is refused, while "node1..net0" has an
// empty group and is accepted.
TEST(NetNames, SplitsAdapterNamesAtFirstAndLastDot) {
    struct Case {
        const char *name;
        bool ok;
        const char *node, *group, *adapter;
    };
    const Case cases[] = {
        {"node1.grp0.net0", true, "node1", "grp0", "net0"},
        {"node1.grp.a.net0", true, "node1", "grp.a", "net0"},
        {"node1..net0", true, "node1", "", "net0"},
        {"node1.grp0.", true, "node1", "grp0", ""},
        {"node1.grp0", false, nullptr, nullptr, nullptr},
        {"node1", false, nullptr, nullptr, nullptr},
        {".", false, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        auto got = split_adapter_name(c.name);
        ASSERT_EQ(got.has_value(), c.ok) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->node, c.node) << c.name;
        EXPECT_EQ(got->group, c.group) << c.name;
        EXPECT_EQ(got->adapter, c.adapter) << c.name;
    }
}

// Both parts must be digits from end to end, so signs, blanks, trailing letters and a second dot
// are refused. 2147483647 is the largest port that fits an int; one more is refused, not wrapped
// round.
TEST(NetNames, EndpointNamesAreTwoNumbers) {
    struct Case {
        const char *name;
        bool ok;
        int sw, port;
    };
    const Case cases[] = {
        {"0.3", true, 0, 3},
        {"1.29", true, 1, 29},
        {"0.2147483647", true, 0, 2147483647},
        {"0", false, 0, 0},
        {"0.x", false, 0, 0},
        {"x.3", false, 0, 0},
        {"0.", false, 0, 0},
        {".3", false, 0, 0},
        {"0.3.1", false, 0, 0},
        {"0.3x", false, 0, 0},
        {"-1.3", false, 0, 0},
        {" 0.3", false, 0, 0},
        {"0.2147483648", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case &c : cases) {
        auto got = parse_endpoint_name(c.name);
        ASSERT_EQ(got.has_value(), c.ok) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->switch_id, c.sw) << c.name;
        EXPECT_EQ(got->port_id, c.port) << c.name;
    }
}

// Names are compared as text, not as numbers: "01", "00" and "-0" are refused although they would
// read as 1 or 0.
TEST(NetNames, OnlySwitchesZeroAndOneExist) {
    const std::pair<const char *, bool> cases[] = {{"0", true},   {"1", true},   {"2", false},  {"", false},
                                                   {"00", false}, {"01", false}, {"1 ", false}, {"-0", false}};
    for (auto [name, ok] : cases) EXPECT_EQ(valid_switch_name(name), ok) << name;
}

// The word must match exactly, in case and length, so "ok" and "OK " both count as not monitoring,
// as does an empty word. "NETWORK DOWN" shares code 3 with "DOWN" but keeps its own text.
TEST(AfgReport, StatusWordOfLineOne) {
    const std::pair<const char *, StateAnswer> cases[] = {
        {"OK", {1, "OK"}},
        {"DOUBT", {5, "DOUBT"}},
        {"DOWN", {3, "DOWN"}},
        {"NETWORK DOWN", {3, "NETWORK DOWN"}},
        {"", {6, "NOT MONITORING"}},
        {"ok", {6, "NOT MONITORING"}},
        {"OK ", {6, "NOT MONITORING"}},
        {"NETWORK", {6, "NOT MONITORING"}},
    };
    for (const auto &[word, want] : cases) expect_state(group_status(word), want, word);
}

// Which line of a fetched group report a provider may read: the run must
// have started and hold the line, and a checked read also needs status 0.
TEST(AfgReport, LinesOfAFetchedReport) {
    // Here n counts lines from 1, and an empty want means that the line may not be read. That
    // differs from a want of "", which is a line holding only its newline.
    struct Case {
        const char *what;
        bool started;
        int exit_code;
        std::vector<std::string> lines;
        std::size_t n;
        Exit exit;
        std::optional<std::string> want;
    };
    const std::vector<std::string> three = {"DOUBT\n", "line 2\n", "hme0\n"};
    const Case cases[] = {
        {"line 1, line end cut", true, 0, three, 1, Exit::checked, "DOUBT"},
        {"line 3, line end cut", true, 0, three, 3, Exit::checked, "hme0"},
        {"a last line without line end", true, 0, {"OK"}, 1, Exit::checked, "OK"},
        {"an empty line is a line", true, 0, {"\n"}, 1, Exit::checked, ""},
        {"status 2, checked", true, 2, three, 3, Exit::checked, std::nullopt},
        {"status 2, not looked at", true, 2, three, 3, Exit::ignored, "hme0"},
        {"too few lines", true, 0, {"OK\n", "x\n"}, 3, Exit::ignored, std::nullopt},
        {"no output", true, 0, {}, 1, Exit::ignored, std::nullopt},
        {"not started", false, 0, three, 1, Exit::ignored, std::nullopt},
        {"there is no line 0", true, 0, three, 0, Exit::ignored, std::nullopt},
    };
    for (const Case &c : cases) {
        // The report is filled in by hand, so no command runs and each row can set the start, the
        // exit status and the lines independently.
        GroupReport report;
        report.asked = true;
        report.output.result.started = c.started;
        // Exit code 2 becomes 512, from which WEXITSTATUS gives 2 again. A plain 2 stored here
        // would read as an end by signal 2.
        report.output.result.wait_status = c.exit_code << 8;  // as waitpid reports a normal exit
        report.output.lines = c.lines;
        // The result is a view that owns no text, so the report has to live until the comparison
        // below is done.
        std::optional<std::string_view> got = report.line(c.n, c.exit);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(*got, *c.want) << c.what;
        }
    }
}

// The group name must start the line and be followed by a space; then every single space separates
// two adapters. Spaces are not merged, so "grp0 net0  net1" gives "net0", "" and "net1", and a
// space before the newline adds an empty name at the end. The newline itself is not part of an
// adapter.
TEST(AfgConfig, AdaptersOfTheGroupsLine) {
    using V = std::vector<std::string>;
    struct Case {
        const char *line;
        const char *group;
        bool ok;
        V adapters;
    };
    // The rows "grp00" and "grp" show that neither a longer nor a shorter name passes for grp0.
    const Case cases[] = {
        {"grp0 net0 net1\n", "grp0", true, V{"net0", "net1"}},
        {"grp0 net0 net1", "grp0", true, V{"net0", "net1"}},
        {"grp1 net2 net3\n", "grp0", false, V{}},
        {"grp0 net0 \n", "grp0", true, V{"net0", ""}},
        {"grp0 net0  net1\n", "grp0", true, V{"net0", "", "net1"}},
        {"grp0 \n", "grp0", true, V{""}},
        {"grp0\n", "grp0", false, V{}},  // no space: no adapters, passed over
        {"grp00 net0\n", "grp0", false, V{}},
        {"grp net0\n", "grp0", false, V{}},
        {" grp0 net0\n", "grp0", false, V{}},
        {"grp0\tnet0 net1\n", "grp0\tnet0", true, V{"net1"}},  // only a space ends the group name
    };
    for (const Case &c : cases) {
        auto got = afgconfig_adapters(c.line, c.group);
        ASSERT_EQ(got.has_value(), c.ok) << c.line;
        if (got) {
            EXPECT_EQ(*got, c.adapters) << c.line;
        }
    }
}

// The status is what follows the colon up to a second colon or the end of the line. The newline is
// kept when no second colon comes first: "interconnect1:\n" gives "\n", but
// "interconnect1:down:extra\n" gives "down". The number must be followed directly by the colon, so
// interconnect10 is not taken for interconnect 1.
TEST(Interconnect, StatusTextOfTheNumberedLine) {
    struct Case {
        const char *line;
        int i;
        const char *text;  // null: not the interconnect's line
    };
    const Case cases[] = {
        {"interconnect0: up\n", 0, " up\n"},
        {"interconnect0: up\n", 1, nullptr},
        {"interconnect1:down:extra\n", 1, "down"},
        {"interconnect1:\n", 1, "\n"},
        {"interconnect1:", 1, ""},
        {"interconnect10: up\n", 1, nullptr},
        {"interconnect 0: up\n", 0, nullptr},
        {" interconnect0: up\n", 0, nullptr},
        {"interconnect0 up\n", 0, nullptr},
        {"membership: 0 1\n", 0, nullptr},
    };
    for (const Case &c : cases) {
        auto got = interconnect_status(c.line, c.i);
        ASSERT_EQ(got.has_value(), c.text != nullptr) << c.line;
        if (got) {
            EXPECT_EQ(*got, c.text) << c.line;
        }
    }
    // A long status text is kept to its first 49 bytes.
    auto cut = interconnect_status("interconnect1:" + std::string(80, 'x') + "\n", 1);
    // Stops the test here when there is no value, since the next line reads the optional without
    // asking.
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, std::string(kInterconnectStatusMax, 'x'));
}

// The words are looked for anywhere in the text, in lower case only, so "setup" counts as up.
// "down" takes precedence over "up": "up and down" gives code 2. The answer's text is the word
// found and not the whole status, and a text with none of the words gives code 6.
TEST(Interconnect, ClassifiesByTheWordsFound) {
    const std::pair<const char *, StateAnswer> cases[] = {
        {" up\n", {1, "up"}}, {"up and down", {2, "down"}}, {" down", {2, "down"}}, {"selected", {1, "selected"}},
        {"setup", {1, "up"}}, {"", {6, "Unknown"}},         {"UP", {6, "Unknown"}}, {"broken", {6, "Unknown"}},
    };
    for (const auto &[text, want] : cases) expect_state(interconnect_state(text), want, text);
}

// A line needs seven fields parted by white space; the sixth is the switch and the seventh the
// port. Further words are passed over. The switch is compared as text, so "01" is not switch 1.
TEST(VlkConfig, PortsOfOneSwitch) {
    struct Case {
        const char *line;
        const char *sw;
        // Empty when the line gives no port for the switch. That is not the same as 0, which is
        // what a port field without leading digits, such as "x7", gives.
        std::optional<int> port;
    };
    const Case cases[] = {
        {"a b c d e 1 3\n", "1", 3},
        {"a b c d e 1 3\n", "0", std::nullopt},
        {"a\tb  c d\t\te 0 12 trailing words\n", "0", 12},
        {"a b c d e 1\n", "1", std::nullopt},   // six fields
        {"a b c d e 1 \n", "1", std::nullopt},  // six fields and a blank
        {"a b c d e 1 x7\n", "1", 0},           // atoi of no digits
        {"a b c d e 1 7x\n", "1", 7},
        {"a b c d e 1 -2\n", "1", -2},
        {"a b c d e 1 99999999999999999999\n", "1", std::nullopt},  // range error
        {"a b c d e 1 2147483648\n", "1", std::nullopt},
        {"a b c d e 01 3\n", "1", std::nullopt},
        {"", "0", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(vlk_config_port(c.line, c.sw), c.port) << c.line;
}

// The line must begin with a blank and the switch number, and a semicolon must follow the port
// number. The semicolon keeps port 3 apart from port 31, and it also rules out a line that ends
// right after the number.
TEST(LinkScan, PortLinkLines) {
    const PortId p03{0, 3};
    struct Case {
        const char *line;
        // Three answers: empty for a line that is not about this port, false for a line of the
        // port that does not report the link up, and true for one that does. Text after "UP" does
        // not change the answer.
        std::optional<bool> want;
    };
    const Case cases[] = {
        {" switch_id# 0; port_id# 3; Link Status - UP\n", true},
        {" switch_id# 0; port_id# 3; Link Status - UP (degraded)\n", true},
        {" switch_id# 0; port_id# 3; Link Status - DOWN\n", false},
        {" switch_id# 0; port_id# 3;\n", false},
        {" switch_id# 0; port_id# 3\n", std::nullopt},
        {" switch_id# 0; port_id# 31; Link Status - UP\n", std::nullopt},
        {" switch_id# 1; port_id# 3; Link Status - UP\n", std::nullopt},
        {"switch_id# 0; port_id# 3; Link Status - UP\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(port_link_line(c.line, p03), c.want) << c.line;
}

// Here the line may end right after the port number, with or without a newline, where
// port_link_line asks for a semicolon. A further digit still makes it another port, so 12 does not
// match 1.
TEST(LinkScan, OwnPortLinesMatchTheWholePortNumber) {
    const std::pair<const char *, bool> cases[] = {
        {" switch_id# 0; port_id# 1\n", true},  {" switch_id# 0; port_id# 1", true},
        {" switch_id# 0; port_id# 1;x", true},  {" switch_id# 0; port_id# 12\n", false},
        {" switch_id# 1; port_id# 1\n", false}, {" switch_id# 0; port_id# \n", false},
    };
    for (auto [line, want] : cases) EXPECT_EQ(own_port_line(line, PortId{0, 1}), want) << line;
}

// The scan depends on the order of the lines. The header of the wanted switch opens its section,
// the next header closes it, and only port lines in between count, because port lines do not name
// their switch. Within the section the first line that gives a host decides.
TEST(LinkScan, HostOfAPortFromTheSwitchsSection) {
    struct Case {
        const char *what;
        std::vector<std::string> lines;
        PortId port;
        std::optional<std::string> host;
    };
    const Case cases[] = {
        {"port of switch 0",
         {"vlk: Switch Serial Number 1234\n", "vlk: Switch_id# 0:\n", "vlk: port_id# 1: host_name = alpha\n",
          "vlk: port_id# 3: host_name = beta\n"},
         {0, 3},
         "beta"},
        {"port lines before the header are not read",
         {"vlk: port_id# 3: host_name = early\n", "vlk: Switch_id# 0:\n", "vlk: port_id# 3: host_name = beta\n"},
         {0, 3},
         "beta"},
        {"the next switch's ports are not this switch's",
         {"vlk: Switch_id# 0:\n", "vlk: port_id# 1: host_name = alpha\n", "vlk: Switch_id# 1:\n",
          "vlk: port_id# 3: host_name = gamma\n"},
         {0, 3},
         std::nullopt},
        {"switch 1",
         {"vlk: Switch_id# 0:\n", "vlk: port_id# 3: host_name = beta\n", "vlk: Switch_id# 1:\n",
          "vlk: port_id# 3: host_name = gamma\n"},
         {1, 3},
         "gamma"},
        {"switch 1 is not switch 10",
         {"vlk: Switch_id# 10:\n", "vlk: port_id# 3: host_name = ten\n"},
         {1, 3},
         std::nullopt},
        {"white space as sscanf reads it; the first match wins",
         {"vlk: Switch_id# 0:\n", "vlk:port_id#5:host_name=delta", "vlk: port_id# 5: host_name = epsilon\n"},
         {0, 5},
         "delta"},
        {"no blank may stand between the port number and its colon",
         {"vlk: Switch_id# 0:\n", "vlk: port_id# 5 : host_name = no\n", "vlk: port_id# 5: host_name = yes\n"},
         {0, 5},
         "yes"},
        {"lines that do not read as port lines are passed over",
         {"vlk: Switch_id# 0:\n", "vlk: port_id# x: host_name = bad\n", "vlk: port_id# 5: host_name =\n", "garbage\n",
          "vlk: port_id# 5: host_name = zeta\n"},
         {0, 5},
         "zeta"},
    };
    for (const Case &c : cases) {
        // A new scan for each row, since it carries the open section and the host found from one
        // line to the next.
        PortHostScan scan(c.port);
        // Lines are fed to the end even after a match, so the scan itself has to hold on to the
        // first host: "delta" stays although "epsilon" follows for the same port.
        for (const std::string &l : c.lines) scan.feed(l);
        EXPECT_EQ(scan.host(), c.host) << c.what;
    }
}

// The mask is tested bit by bit in a fixed order: 1 for OPS, then 4 for Sybase, then 2 for
// Informix. So 5 = 4 + 1 is OPS, 6 = 4 + 2 is Sybase and 10 = 8 + 2 is Informix. The 8 alone names
// no kind and gives null, and -1 has every bit set, which makes it OPS.
TEST(ParallelDb, KindOfTheMask) {
    const std::pair<int, const char *> cases[] = {{1, "OPS"},    {5, "OPS"},      {7, "OPS"},       {6, "Sybase"},
                                                  {4, "Sybase"}, {2, "Informix"}, {10, "Informix"}, {8, nullptr},
                                                  {0, nullptr},  {-1, "OPS"}};
    for (auto [mask, kind] : cases) {
        const char *got = pdb_kind(mask);
        if (kind == nullptr)
            EXPECT_EQ(got, nullptr) << mask;
        else
            EXPECT_STREQ(got, kind) << mask;
    }
}

// Each kind has its own command only when its name matches exactly. Another case, an empty name or
// extra text such as "OPS.x" gets the general command, never null.
TEST(ParallelDb, CheckCommandOfTheKind) {
    const std::pair<const char *, const char *> cases[] = {
        {"OPS", orv::paths::kPgauge1}, {"Sybase", orv::paths::kPgauge2}, {"Informix", orv::paths::kPgauge3},
        {"ops", orv::paths::kPgauge},  {"", orv::paths::kPgauge},        {"OPS.x", orv::paths::kPgauge},
    };
    for (auto [kind, cmd] : cases) EXPECT_STREQ(pdb_check_command(kind), cmd) << kind;
}

// Gives 1 for up, 2 for down and nothing for a line that holds neither. "db: up" wins wherever it
// stands, so "db: down db: up" gives 1. The blank after the colon is required, but the end of the
// word is not checked: "db: upside" counts as up.
TEST(ParallelDb, VerdictOfACheckLine) {
    const std::pair<const char *, std::optional<int>> cases[] = {
        {"db: up\n", 1},         {"status db: up now", 1}, {"db: down\n", 2},  {"db: down db: up", 1},
        {"db:up", std::nullopt}, {"DB: UP", std::nullopt}, {"", std::nullopt}, {"db: upside", 1},
    };
    for (auto [line, want] : cases) EXPECT_EQ(pdb_verdict(line), want) << line;
}

// A second newline and a carriage return are part of the text and stay. Text without a newline,
// the empty text included, comes back unchanged.
TEST(LineEnds, OnlyOneNewlineIsCut) {
    EXPECT_EQ(cut_line_end("net0\n"), "net0");
    EXPECT_EQ(cut_line_end("net0"), "net0");
    EXPECT_EQ(cut_line_end("net0\n\n"), "net0\n");
    EXPECT_EQ(cut_line_end("net0\r\n"), "net0\r");
    EXPECT_EQ(cut_line_end(""), "");
}

}  // namespace
