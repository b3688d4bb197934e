// Status commands that flood their output: 50 MB of one endless line, or of
// short lines, through every reader of command output. Each query gives the
// answer of what its lines say (a line is its first 1023 bytes, the rest of
// a longer one is dropped) and the process's peak size grows by a small
// fraction of the flood: no reader holds the output it has read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "faults_peak.hpp"
#include "orvadm/cnode.h"
#include "orvadm/events.h"
#include "orvadm/network.h"
#include "orvadm/providers.h"
#include "orvadm/records.h"
#include "sim_root.hpp"

namespace {

using orv::test::flood_bytes;
using orv::test::kFloodPeakGrowthKb;
using orv::test::local_node;
using orv::test::peak_growth_kb;
using orv::test::SimRoot;

// The fault file of a fake command run: text repeated up to a flood's size
// before (or after) the output it keeps.
std::string flood(const char *where, const char *text) {
    // The text goes into the fault file unescaped, so a caller passes "\\n" to have the file hold
    // the two characters \n. flood("before", "x") gives {"before": {"text": "x", "bytes":
    // 52428800}}, or 2097152 bytes under valgrind.
    return std::string("{\"") + where + "\": {\"text\": \"" + text + "\", \"bytes\": " + std::to_string(flood_bytes()) +
           "}}";
}

// Flattens a state to "code|text" so that a case can name its whole answer as one string. A null
// text reads as an empty one; a query that returns 0 gives "failed" and its out-parameter is not
// looked at.
std::string state_of(int (*query)(int, const char *, orvadm_state_t **), int type, const std::string &name) {
    orvadm_state_t *state = nullptr;
    if (!query(type, name.c_str(), &state)) return "failed";
    std::string out = std::to_string(state->code) + "|" + (state->text ? state->text : "");
    orvadm_free_state_struct(&state);
    return out;
}

// Writes each property as "id|value;" up to the null that ends the list. A null list gives "",
// which keeps an empty answer apart from "failed".
std::string props_of(int (*query)(int, const char *, orvadm_prop_t ***), int type, const std::string &name) {
    orvadm_prop_t **props = nullptr;
    if (!query(type, name.c_str(), &props)) return "failed";
    std::string out;
    for (int i = 0; props != nullptr && props[i] != nullptr; ++i) {
        out += std::to_string(props[i]->id) + "|" + (props[i]->value ? props[i]->value : "") + ";";
    }
    orvadm_free_props(&props);
    return out;
}

// The types of the resources a children query lists, or "failed".
std::string child_types_of(int (*query)(int, const char *, orvadm_rsrc_t ***), int type, const std::string &name) {
    orvadm_rsrc_t **list = nullptr;
    if (!query(type, name.c_str(), &list)) return "failed";
    std::string out;
    // The list ends at its null entry; "11;12;12;" is three resources in the order the query gave
    // them.
    for (int i = 0; list != nullptr && list[i] != nullptr; ++i) out += std::to_string(list[i]->type) + ";";
    orvadm_free_rsrcs(&list);
    return out;
}

// One flooded command with the query that reads it. The flood and the kept output meet without a
// separator, so a newline at the start or end of out decides whether the kept text joins the
// endless line or starts its own.
struct FloodCase {
    const char *name;
    std::string node;  // "" for this node
    std::string key;   // the run's file key
    std::string fault;
    std::string out;  // the output it keeps instead; "{kept}" stands for the generated one
    std::function<std::string()> query;
    std::string want;
};

TEST(FaultsFlood, EveryReaderOfCommandOutputHoldsALineNotTheFlood) {
    SimRoot sim({"--nodes", "3", "--pdbapps", "1"});
    const std::string me = local_node();
    // The flooded third line of the group report becomes a property value, and this is what the
    // line limit leaves of it.
    const std::string x1023(1023, 'x');
    // The first two cases differ by one newline. With it, the membership list is a line of its own
    // and node1 is a member (1); without it, the list lies past byte 1023 of the endless line, is
    // dropped, and the answer turns to 2.
    const std::vector<FloodCase> cases = {
        {"membview: one endless line, then the membership list", "", "membview", flood("before", "x"),
         "\nmembership: 0 1 2\n", [] { return state_of(orvadm_get_cnode_state, 5, "node1"); },
         "1|node is a cluster member"},
        {"membview: the list in the tail of an endless line", "", "membview", flood("before", "x"),
         "membership: 0 1 2\n", [] { return state_of(orvadm_get_cnode_state, 5, "node1"); },
         "2|node is not a cluster member"},
        {"membview: endless short lines, then the list", "", "membview", flood("before", "interconnect0: up\\n"),
         "\nmembership: 0 1 2\n", [] { return state_of(orvadm_get_cnode_state, 5, "node1"); },
         "1|node is a cluster member"},
        {"membview: an endless interconnect line", "", "membview", flood("after", "down "),
         "membership: 0 1 2\ninterconnect0: ",
         [me] { return state_of(orvadm_get_private_nc_state, 12, me + ".scid0"); }, "2|down"},
        {"afgstat -l: endless group lines", "", "afgstat-l", flood("before", "g\\n"), "{kept}",
         [me] { return child_types_of(orvadm_get_cnode_children, 5, me); }, "failed"},
        {"afgstat -l: an endless header line", "", "afgstat-l", flood("before", "bkggrp "), "\nnafo0 hme0\n",
         [me] { return child_types_of(orvadm_get_cnode_children, 5, me); }, "11;12;12;"},
        {"group report: an endless line 3", "", "afgstat-sh-node1-c-nafo0", flood("after", "x"), "OK\nline 2\n",
         [] { return props_of(orvadm_get_public_nc_props, 11, "node1.nafo0"); }, "14|" + x1023 + ";"},
        {"group report: endless lines", "", "afgstat-sh-node1-c-nafo0", flood("after", "line\\n"),
         "DOUBT\nline 2\nhme0\n", [] { return state_of(orvadm_get_public_nc_state, 11, "node1.nafo0"); }, "5|DOUBT"},
        {"check command over rsh: an endless line, then up", "node1", "pgauge1-e", flood("before", "x"), "\ndb: up\n",
         [] { return state_of(orvadm_get_srvc_replica_state, 15, "node1.OPS"); }, "1|Up"},
        {"linkscan: an endless line before the report", "", "linkscan", flood("before", "x"), "\n{kept}",
         [] { return child_types_of(orvadm_get_cluster_children, 1, "c"); }, "4;7;7;5;5;5;"},
        {"linkscan -l: an endless line before the report", "", "linkscan-l", flood("before", "x"), "\n{kept}",
         [] { return state_of(orvadm_get_endpoint_state, 14, "0.0"); }, "1|SCI port operational"},
    };
    // The cases share one simulated root and several use the same key (membview four times), so
    // each must leave the node's files as it found them.
    for (const FloodCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string node = c.node.empty() ? me : c.node;
        const std::string base = "/sim/nodes/" + node + "/" + c.key;
        // Read before the output is overwritten: it fills the "{kept}" mark and is written back at
        // the end of the case.
        const std::string kept = sim.read(base + ".out");
        sim.write(base + ".fault", c.fault);
        std::string out = c.out;
        // 6 is the length of "{kept}", and one mark is replaced. An output without the mark stands
        // alone, as for the membership cases.
        if (std::size_t at = out.find("{kept}"); at != std::string::npos) out.replace(at, 6, kept);
        sim.write(base + ".out", out);

        // The answer is checked inside the measured call, so one run proves both. The bound is
        // 8192 kB against a flood of 51200 kB; under valgrind the growth is 0 and only the answer
        // counts.
        EXPECT_LT(peak_growth_kb([&] { EXPECT_EQ(c.query(), c.want); }), kFloodPeakGrowthKb) << "kB";

        sim.remove(base + ".fault");
        sim.write(base + ".out", kept);
    }
}

// Guards the test above: if the fake command printed no flood, its size bound would hold without
// proving anything. The pipe through wc counts the bytes outside this process.
TEST(FaultsFlood, TheFakeCommandFloodsItsOutput) {
    SimRoot sim;
    sim.write("/sim/nodes/" + local_node() + "/membview.fault", flood("before", "x"));
    std::vector<std::string> lines;
    orv::run_capture(orv::shell_quote(sim.path("/opt/QTRXcluster/bin/membview")) + " | wc -c", 100, lines);
    ASSERT_EQ(lines.size(), 1u);
    // Strictly more, because the command's own output follows the flood text.
    EXPECT_GT(std::atol(lines[0].c_str()), flood_bytes());
}

TEST(FaultsFlood, ThePortRulesOfTheDecoderReadAFloodedReportLineByLine) {
    SimRoot sim({"--nodes", "3"});
    const std::string base = "/sim/nodes/" + local_node() + "/linkscan";
    sim.write(base + ".fault", flood("before", "x"));
    // The newline ends the flooded line, so the first line of the real report can still be matched
    // from its start.
    sim.write(base + ".out", "\n" + sim.read(base + ".out"));
    // Both lookups run in one measured call, so the bound covers them together. A failing ASSERT
    // leaves only this lambda; the growth is still compared afterwards.
    long growth = peak_growth_kb([] {
        char *port = nullptr;
        ASSERT_EQ(getPortName1("1", &port), 1);
        EXPECT_STREQ(port, "1.0");
        // Each lookup hands over an allocated string, so the first is freed before port is used
        // again.
        std::free(port);
        ASSERT_EQ(getPortName2("0", "2", &port), 1);
        EXPECT_STREQ(port, "0.2");
        std::free(port);
    });
    EXPECT_LT(growth, kFloodPeakGrowthKb) << "kB";
}

}  // namespace
