// The node status queries and the cluster node provider: the membership
// lines of the node status command, the adapter monitor's list report, the
// logical host node lists, and every operation on generated clusters.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cnode.hpp"
#include "orvadm/cnode.h"
#include "orvadm/providers.h"
#include "sim_root.hpp"

namespace {

using orv::test::FakeCall;
using orv::test::local_node;
using orv::test::SimRoot;

// The paths are written as the installed system has them. SimRoot's calls take them in this form
// and apply them under the test's root, while sim.path() gives the full path that the fakes record
// in their arguments.
constexpr const char *kMembview = "/opt/QTRXcluster/bin/membview";
constexpr const char *kWaitcap = "/opt/QTRXcluster/bin/waitcap";
constexpr const char *kAfgstat = "/opt/QTRXafg/bin/afgstat";
constexpr const char *kCdb = "/etc/opt/QTRXcluster/conf/simcluster.cdb";
constexpr const char *kCcd = "/etc/opt/QTRXcluster/conf/ccd.database";

// ---- Membership lines ------------------------------------------------------

struct MembershipCase {
    const char *what;
    std::vector<std::string> lines;
    // The two inputs of a scan besides the lines: whether the asked node is the one the command
    // runs on, and the node's id. The first matters for an unknown line, which means 2 for the
    // local node and 6 for another one.
    bool local;
    int id;
    // Expected status: 1 is a member, 2 is not a member, 6 is unknown.
    int want;
};

// The rows fix how lines combine. A scan starts at 2, a list naming the id sets 1, an unknown line
// sets 2 or 6, and a list without the id changes nothing. For id 1 the lines "1", "unknown", "2"
// thus go 1, 6, 6, while "1", "unknown", "3 1" go 1, 6, 1. The row with 4294967297 is 2^32 + 1,
// which would turn into id 1 if it were cut to 32 bits.
TEST(MembershipScan, ReadsTheLinesAsTheStatusCommandWritesThem) {
    const MembershipCase cases[] = {
        {"listed id", {"membership: 0 1\n"}, false, 1, 1},
        {"id not listed", {"membership: 0 1\n"}, false, 2, 2},
        {"only four ids are read", {"membership: 0 1 2 3 4\n"}, false, 4, 2},
        {"fourth id is read", {"membership: 0 1 2 3 4\n"}, false, 3, 1},
        {"unknown, local node", {"membership: unknown\n"}, true, 0, 2},
        {"unknown, other node", {"membership: unknown\n"}, false, 0, 6},
        {"unknown with more text", {"membership: unknown since boot\n"}, false, 0, 6},
        {"no membership line", {"interconnect0: up\n", "hello\n"}, false, 0, 2},
        {"no output at all", {}, false, 0, 2},
        {"unknown without blank is a list without ids", {"membership:unknown\n"}, false, 0, 2},
        {"list then unknown", {"membership: 1\n", "membership: unknown\n"}, false, 1, 6},
        {"unknown then list", {"membership: unknown\n", "membership: 1\n"}, false, 1, 1},
        {"a later list never takes a member back", {"membership: 1\n", "membership: 2\n"}, false, 1, 1},
        {"no blank after the colon", {"membership:1 2\n"}, false, 2, 1},
        {"tabs and runs of blanks", {"membership:\t0  \t 1\n"}, false, 1, 1},
        {"no colon after the word", {"membership 1\n"}, false, 1, 2},
        {"other text after the word", {"membershipX: 1\n"}, false, 1, 2},
        {"a line that does not begin with the word", {" membership: 1\n"}, false, 1, 2},
        {"reading stops at text", {"membership: 0 x 1\n"}, false, 1, 2},
        {"a sign is part of the number", {"membership: +1\n"}, false, 1, 1},
        {"a number beyond int is no id", {"membership: 4294967297\n"}, false, 1, 2},
        {"digits run into text", {"membership: 1x\n"}, false, 1, 1},
        {"last line without newline", {"membership: 3"}, false, 3, 1},
        {"list, unknown, list of another",
         {"membership: 1\n", "membership: unknown\n", "membership: 2\n"},
         false,
         1,
         6},
        {"list, unknown, list again", {"membership: 1\n", "membership: unknown\n", "membership: 3 1\n"}, false, 1, 1},
    };
    for (const MembershipCase &c : cases) {
        // A scan keeps its state between feeds, so each row needs a fresh one, and the lines must
        // arrive in the order of the output because the last deciding line wins.
        orv::cnode::MembershipScan scan(c.local, c.id);
        for (const std::string &l : c.lines) scan.feed(l);
        EXPECT_EQ(scan.status(), c.want) << c.what;
        // One reading for several nodes answers for each what a reading
        // for that node alone answers.
        const std::vector<int> ids = {4, c.id, 0, 3, 1, 2, c.id};
        // The ids are out of order and name c.id twice, so the answers may depend neither on the
        // position of an id nor on its being listed once.
        orv::cnode::Membership all(ids);
        for (const std::string &l : c.lines) all.feed(l);
        EXPECT_EQ(all.status(c.id, c.local), c.want) << c.what;
        for (int id : ids) {
            // Locality is given to status() here but to the constructor of the single scan, so one
            // Membership must be able to answer both ways after the lines have been read. This
            // also tries the rows with the value of local that they do not state.
            for (bool local : {false, true}) {
                orv::cnode::MembershipScan one(local, id);
                for (const std::string &l : c.lines) one.feed(l);
                EXPECT_EQ(all.status(id, local), one.status()) << c.what << " id " << id << " local " << local;
            }
        }
    }
}

TEST(MembershipIds, AtMostFourAndOnlyForListLines) {
    EXPECT_EQ(orv::cnode::membership_ids("membership: 7 8 9 10 11\n"), (std::vector<long long>{7, 8, 9, 10}));
    // An empty list and no list are different answers: a membership line without ids still yields
    // a value, while an unknown line or another command's line yields none.
    EXPECT_EQ(orv::cnode::membership_ids("membership:\n"), std::vector<long long>{});
    EXPECT_FALSE(orv::cnode::membership_ids("membership: unknown\n"));
    EXPECT_FALSE(orv::cnode::membership_ids("interconnect0: up\n"));
}

// ---- Adapter monitor list report --------------------------------------------

TEST(AfgGroupOf, FirstWordOfEachLineExceptTheHeaderWord) {
    const struct {
        const char *line;
        const char *group;
    } cases[] = {
        {"bkggrp  adapters status\n", ""},
        {"nafo0  hme0 qfe0 OK\n", "nafo0"},
        {"nafo1\thme1\n", "nafo1"},
        {"nafo2\n", "nafo2"},
        {"nafo3", "nafo3"},
        {" nafo4 hme0\n", ""},
        {"\n", ""},
        {"bkggrp2 x\n", "bkggrp2"},
        {"bkggrp\n", ""},
        {"a;b c\n", "a;b"},
    };
    // An empty result means that the line names no group. The header word is compared as a whole
    // word, so "bkggrp2" is still a group, and a name ends at a blank, a tab or the end of the
    // line, which lets "a;b" through unchanged.
    for (const auto &c : cases) EXPECT_EQ(orv::cnode::afg_group_of(c.line), c.group) << c.line;
}

// ---- Logical host node lists --------------------------------------------------

TEST(InNodeList, ComparesEachElementExactly) {
    const struct {
        const char *list;
        const char *node;
        bool want;
    } cases[] = {
        {"node10,node2", "node1", false},
        {"node1", "node1", true},
        {"node2,node1", "node1", true},
        {"node2,node10", "node10", true},
        {"", "node1", false},
        {"node1,", "node1", true},
        {",node1", "node1", true},
        {"Node1", "node1", false},
        {"node1 ,node2", "node1", false},
        {"xnode1", "node1", false},
        {"node1x,node1y", "node1", false},
    };
    // Elements are split at commas and compared as they stand, with case and blanks counting. A
    // substring search would wrongly find node1 in "node10,node2", and "node1 " with its blank is
    // not node1. Empty elements at either end do no harm.
    for (const auto &c : cases) EXPECT_EQ(orv::cnode::in_node_list(c.list, c.node), c.want) << c.list << " " << c.node;
}

TEST(FirstTwoTokens, SkipsEmptyFieldsAsATokenizerDoes) {
    using P = std::pair<std::string_view, std::string_view>;
    // The second token keeps its commas, so "a,b" can go on to in_node_list as a node list. The
    // third field and those after it are ignored.
    EXPECT_EQ(orv::cnode::first_two_tokens("lh1:a,b:dg1:ip"), (P{"lh1", "a,b"}));
    EXPECT_EQ(orv::cnode::first_two_tokens("lh1::a"), (P{"lh1", "a"}));
    EXPECT_EQ(orv::cnode::first_two_tokens(":lh1:a"), (P{"lh1", "a"}));
    EXPECT_FALSE(orv::cnode::first_two_tokens("lh1"));
    // Skipping empty fields leaves "lh1::" with a single token, and fewer than two tokens give no
    // value rather than a pair with an empty half.
    EXPECT_FALSE(orv::cnode::first_two_tokens("lh1::"));
    EXPECT_FALSE(orv::cnode::first_two_tokens(""));
}

// ---- GetNodeStatus on a generated cluster -------------------------------------

// Nodes: the local node (id 0), node1 (1, member), node2 (2, not a member).
std::vector<std::string> three_nodes() { return {"--nodes", "3", "--members", "@local,node1"}; }

TEST(GetNodeStatus, MembershipAsTheLocalNodeSeesIt) {
    SimRoot sim(three_nodes());
    const struct {
        std::string node;
        int id;
        int want;
    } cases[] = {{local_node(), 0, 1}, {"node1", 1, 1}, {"node2", 2, 2}, {"node9", 9, 2}};
    // node9 is not in the generated cluster, yet the call succeeds with status 2: the answer comes
    // from looking up the given id in the membership line, and id 9 is not there.
    for (const auto &c : cases) {
        int status = -1;
        EXPECT_EQ(GetNodeStatus(c.node.c_str(), c.id, &status), 1) << c.node;
        EXPECT_EQ(status, c.want) << c.node;
    }
    // Always run on this node, never through the remote shell.
    for (const FakeCall &c : sim.calls()) EXPECT_EQ(c.node, local_node());
    // One run for each of the four cases, so an answer is not kept from one call to the next.
    EXPECT_EQ(sim.calls("membview").size(), 4u);
    EXPECT_TRUE(sim.calls("rsh").empty());
}

// The same output is read twice with a different node each time. The local node, which answered
// the command, counts as not a member (2), while nothing can be said about node1 (6).
TEST(GetNodeStatus, UnknownMembershipDependsOnWhetherTheNodeIsThisOne) {
    SimRoot sim(three_nodes());
    sim.node_output(local_node(), "membview.out", "membership: unknown\n");
    int status = -1;
    ASSERT_EQ(GetNodeStatus(local_node().c_str(), 0, &status), 1);
    EXPECT_EQ(status, 2);
    ASSERT_EQ(GetNodeStatus("node1", 1, &status), 1);
    EXPECT_EQ(status, 6);
}

TEST(GetNodeStatus, FailsWithoutTouchingTheStatusWhenTheCommandCannotRun) {
    {
        SimRoot sim(three_nodes());
        sim.make_unexecutable(kMembview);
        // 42 is none of the statuses, so finding it unchanged shows that the failing call did not
        // write to the caller's variable.
        int status = 42;
        EXPECT_EQ(GetNodeStatus("node1", 1, &status), 0);
        EXPECT_EQ(status, 42);
        EXPECT_TRUE(sim.calls().empty()) << "nothing may run";
    }
    {
        SimRoot sim(three_nodes());
        sim.remove(kMembview);
        int status = 42;
        EXPECT_EQ(GetNodeStatus("node1", 1, &status), 0);
        EXPECT_EQ(status, 42);
    }
    int status = 42;
    // Both pointers are required. A null node name or a null place for the status gives 0, here
    // with no simulated root in place.
    EXPECT_EQ(GetNodeStatus(nullptr, 1, &status), 0);
    EXPECT_EQ(GetNodeStatus("node1", 1, nullptr), 0);
}

TEST(GetNodeStatus, GarbageEmptyAndOverlongOutputReadAsNotAMember) {
    // One root serves all rows, because node_output replaces what the fake command prints on that
    // node for the next run. The rows with long lines guard against reading a line in pieces: if
    // the rest of a 1030 character line were taken as a new line, it would begin with the
    // membership word and make node1 a member.
    SimRoot sim(three_nodes());
    const struct {
        const char *what;
        std::string out;
        int want;
    } cases[] = {
        {"nothing", "", 2},
        {"binary garbage", std::string("\x01\xff\xfe membership\0: 1\n", 17), 2},
        // The tail of a long line is dropped, never read as a line of its own.
        {"list hidden in the tail of a long line", std::string(1030, 'x') + "membership: 1\n", 2},
        {"list after a long line", "membership: " + std::string(5000, '9') + "\nmembership: 1\n", 1},
    };
    for (const auto &c : cases) {
        sim.node_output(local_node(), "membview.out", c.out);
        int status = -1;
        EXPECT_EQ(GetNodeStatus("node1", 1, &status), 1) << c.what;
        EXPECT_EQ(status, c.want) << c.what;
    }
    // The exit status plays no part.
    sim.node_output(local_node(), "membview.out", "membership: 1\n");
    sim.node_output(local_node(), "membview.rc", "3\n");
    int status = -1;
    EXPECT_EQ(GetNodeStatus("node1", 1, &status), 1);
    EXPECT_EQ(status, 1);
}

// ---- GetClusterNodeState --------------------------------------------------------

// Processes still running any fake command of the root.
int fakes_running(const SimRoot &sim) {
    // The count goes by the command line of each process. The path searched for contains this
    // root, so fakes started under another root are not counted.
    int n = 0;
    DIR *proc = opendir("/proc");
    // Without /proc nothing can be counted. The -1 makes a comparison with 0 fail instead of
    // passing unproven.
    if (proc == nullptr) return -1;
    const std::string impl = sim.root() + "/sim/lib/fakecmd";
    while (dirent *e = readdir(proc)) {
        // Process directories have numeric names, and the other entries of /proc are skipped.
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        // The arguments in cmdline are separated by NUL bytes, so the file is read whole into a
        // std::string, whose find looks past them. A process that has ended since the directory
        // was read gives an empty text and does not count.
        std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (ss.str().find(impl) != std::string::npos) ++n;
    }
    closedir(proc);
    return n;
}

TEST(GetClusterNodeState, AnswersWhenTheFrameworkEndsInTimeWithStatusZero) {
    const struct {
        const char *what;
        std::vector<std::string> args;
        int want;
    } cases[] = {
        {"framework up", {}, 1},
        {"framework down", {"--framework", "@local=down"}, 0},
    };
    for (const auto &c : cases) {
        SimRoot sim(c.args);
        // The result is 1 for a framework that is up and 0 for one that is down. In both cases
        // waitcap runs once and starts membview once, so there is no second try after a failure.
        EXPECT_EQ(GetClusterNodeState(), c.want) << c.what;
        std::vector<FakeCall> waitcap = sim.calls("waitcap");
        ASSERT_EQ(waitcap.size(), 1u) << c.what;
        // The recorded arguments leave out the command's own name. The full path of membview under
        // the root is handed over as a single argument.
        EXPECT_EQ(waitcap[0].argv, (std::vector<std::string>{"-q", "3", sim.path(kMembview)})) << c.what;
        EXPECT_EQ(sim.calls("membview").size(), 1u) << c.what;
    }
}

TEST(GetClusterNodeState, AHangingStatusCommandIsEndedByWaitcap) {
    SimRoot sim({"--framework", "@local=hang"});
    EXPECT_EQ(GetClusterNodeState(), 0);
    // Without this check the test could pass for the wrong reason, since a status command that was
    // not started would also give 0 and leave no process behind.
    ASSERT_EQ(sim.calls("membview").size(), 1u) << "the status command was started";
    // The count is taken at once, with no waiting, so the hanging process has to be gone by the
    // time GetClusterNodeState returns. A killed process that has not been reaped yet has an empty
    // cmdline and is not counted.
    EXPECT_EQ(fakes_running(sim), 0) << "waitcap killed the hanging command's process group";
}

TEST(GetClusterNodeState, MissingCommandsGiveZero) {
    // Each round removes one of the two commands from a fresh root, so the loss of either is
    // enough for 0.
    for (const char *fixed : {kMembview, kWaitcap}) {
        SimRoot sim;
        sim.remove(fixed);
        EXPECT_EQ(GetClusterNodeState(), 0) << fixed;
    }
}

// ---- The provider: state and properties ---------------------------------------

struct StateResult {
    int result;
    int code;
    std::string text;
};

// Copies the state into plain values and frees the structure, so that callers have nothing to
// release. If the provider hands back no structure, the code stays 0 and the text empty, which is
// what the row for an unconfigured node expects.
StateResult node_state(const std::string &node) {
    orvadm_state_t *s = nullptr;
    StateResult r{orvadm_get_cnode_state(5, node.c_str(), &s), 0, ""};
    if (s != nullptr) {
        r.code = s->code;
        // Building a std::string from a null pointer is undefined, so a missing text is shown as a
        // word that no expected value matches.
        r.text = s->text != nullptr ? s->text : "(null)";
        orvadm_free_state_struct(&s);
    }
    return r;
}

TEST(CnodeState, FromTheMembershipStatus) {
    SimRoot sim(three_nodes());
    // The second line overrides the first although that one lists both ids: node1 goes from 1 to 6
    // and the local node from 1 to 2.
    sim.node_output(local_node(), "membview.out", "membership: 0 1\nmembership: unknown\n");
    // The unknown line makes every other node unknown; the local node is
    // then not a member.
    const struct {
        std::string node;
        StateResult want;
    } unknown_cases[] = {
        {local_node(), {1, 2, "node is not a cluster member"}},
        {"node1", {1, 6, "unknown"}},
    };
    for (const auto &c : unknown_cases) {
        StateResult got = node_state(c.node);
        EXPECT_EQ(got.result, c.want.result) << c.node;
        EXPECT_EQ(got.code, c.want.code) << c.node;
        EXPECT_EQ(got.text, c.want.text) << c.node;
    }
    sim.node_output(local_node(), "membview.out", "membership: 0 1\n");
    const struct {
        std::string node;
        StateResult want;
    } cases[] = {
        {local_node(), {1, 1, "node is a cluster member"}},
        {"node1", {1, 1, "node is a cluster member"}},
        {"node2", {1, 2, "node is not a cluster member"}},
        {"node3", {0, 0, ""}},  // not a configured node
    };
    for (const auto &c : cases) {
        StateResult got = node_state(c.node);
        EXPECT_EQ(got.result, c.want.result) << c.node;
        EXPECT_EQ(got.code, c.want.code) << c.node;
        EXPECT_EQ(got.text, c.want.text) << c.node;
    }
}

TEST(CnodeState, FailsWhenItCannotAsk) {
    {
        SimRoot sim(three_nodes());
        sim.remove(kMembview);
        EXPECT_EQ(node_state("node1").result, 0);
    }
    {
        SimRoot sim(three_nodes());
        sim.remove(kCdb);
        EXPECT_EQ(node_state("node1").result, 0);
        // Without the cluster configuration the node's id cannot be found, and the call gives up
        // before it runs any command.
        EXPECT_TRUE(sim.calls().empty());
    }
    {
        // GetNodeID stops at a missing host-name key.
        SimRoot sim({"--nodes", "3", "--no-hostname", "node1"});
        // The key is missing for node1 but the question is about node2. The ids are searched in
        // order, so the search ends at node1 and does not get as far as node2, even though node2's
        // own key is there.
        EXPECT_EQ(node_state("node2").result, 0);
    }
}

// Returns id and value pairs and reports the provider's own result through the pointer, since an
// empty vector alone does not tell failure from an empty list. The checks inside the loop require
// that a property carries no name and no description.
std::vector<std::pair<int, std::string>> node_props(const std::string &node, int *result) {
    orvadm_prop_t **list = nullptr;
    *result = orvadm_get_cnode_props(5, node.c_str(), &list);
    std::vector<std::pair<int, std::string>> out;
    // The list ends with a null entry and may itself be null when the call fails, so both are
    // tested before an entry is read.
    for (orvadm_prop_t **p = list; p != nullptr && *p != nullptr; ++p) {
        EXPECT_EQ((*p)->name, nullptr);
        EXPECT_EQ((*p)->description, nullptr);
        out.emplace_back((*p)->id, (*p)->value != nullptr ? (*p)->value : "(null)");
    }
    orvadm_free_props(&list);
    return out;
}

TEST(CnodeProps, TheHaHostAddressOfTheNode) {
    // The local node gets no address here and so keeps the generator's default, its name followed
    // by "-priv". An empty value after the equals sign leaves node2 without the key.
    SimRoot sim({"--nodes", "3", "--hahost", "node1=10.0.0.2", "--hahost", "node2="});
    using Props = std::vector<std::pair<int, std::string>>;
    const struct {
        std::string node;
        int result;
        Props want;
    } cases[] = {
        {local_node(), 1, {{37, local_node() + "-priv"}}},
        {"node1", 1, {{37, "10.0.0.2"}}},
        {"node2", 0, {}},  // no hahost key
        {"nobody", 0, {}},
    };
    for (const auto &c : cases) {
        int result = -1;
        EXPECT_EQ(node_props(c.node, &result), c.want) << c.node;
        EXPECT_EQ(result, c.result) << c.node;
    }
    EXPECT_EQ(orvadm_get_cnode_props(5, "node1", nullptr), 0);
}

TEST(CnodeFixedAnswers, ChildTypesAndEmptyRelations) {
    int count = 0, types[20] = {};
    EXPECT_EQ(orvadm_get_cnode_child_types(5, "any", &count, types), 1);
    // The entries below are looked at only if the count is right, because the array was filled
    // with zeros beforehand. The types 11 and 12 are those that the children tests expect for
    // adapter groups and private interfaces.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(types[0], 11);
    EXPECT_EQ(types[1], 12);
    orvadm_rsrc_t **list = nullptr;
    orvadm_rsrc_t *one = nullptr;
    // These relations succeed without touching the output pointers. A caller must take a null list
    // with result 1 as "none" and not as an error.
    EXPECT_EQ(orvadm_get_cnode_primaries(5, "any", &list), 1);
    EXPECT_EQ(orvadm_get_cnode_current_primary(5, "any", &one), 1);
    EXPECT_EQ(orvadm_get_cnode_affiliates(5, "any", &list), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(one, nullptr);
}

// ---- Children and the adapter failover groups -----------------------------------

struct Rsrc {
    // 11 is an adapter group, 12 a private interface and 6 a logical host.
    int type;
    // For the children of a node the name is the node name, a dot and the label, as in
    // "node1.pub0" with the label "pub0". A logical host has the same text in both.
    std::string name;
    std::string label;
    bool operator==(const Rsrc &) const = default;
};

// Copies the entries and then frees the provider's list. The pointer comes in by value, so the
// caller's variable is not reset and must not be used afterwards.
std::vector<Rsrc> take(orvadm_rsrc_t **list) {
    std::vector<Rsrc> out;
    for (orvadm_rsrc_t **p = list; p != nullptr && *p != nullptr; ++p)
        out.push_back({(*p)->type, (*p)->name ? (*p)->name : "(null)", (*p)->label ? (*p)->label : "(null)"});
    orvadm_free_rsrcs(&list);
    return out;
}

std::vector<Rsrc> children(const std::string &node, int *result) {
    orvadm_rsrc_t **list = nullptr;
    *result = orvadm_get_cnode_children(5, node.c_str(), &list);
    return take(list);
}

// Lets googletest print both vectors readably when a comparison fails. It stands in the namespace
// of Rsrc so that argument-dependent lookup finds it.
std::ostream &operator<<(std::ostream &os, const Rsrc &r) {
    return os << "{" << r.type << "," << r.name << "," << r.label << "}";
}

TEST(CnodeChildren, GroupsThenPrivateInterfacesForEachKindOfNode) {
    SimRoot sim({"--nodes", "3", "--members", "@local,node1", "--afg", "@local=nafo0,nafo1", "--afg", "node1=pub0",
                 "--afg", "node2=pub9"});
    const std::string me = local_node();
    const struct {
        std::string node;
        std::vector<Rsrc> want;
        // The first argument is the host and the second the whole remote command as one string,
        // with the path in single quotes for the shell on the other side.
        std::vector<std::string> rsh;  // argv of the remote shell, if any
    } cases[] = {
        {me,
         {{11, me + ".nafo0", "nafo0"},
          {11, me + ".nafo1", "nafo1"},
          {12, me + ".scid0", "scid0"},
          {12, me + ".scid1", "scid1"}},
         {}},
        // A member: through rsh on its HA host address.
        {"node1",
         {{11, "node1.pub0", "pub0"}, {12, "node1.scid0", "scid0"}, {12, "node1.scid1", "scid1"}},
         {"node1-priv", "'" + sim.path(kAfgstat) + "' -l"}},
        // Not a member: through rsh under its own name.
        {"node2",
         {{11, "node2.pub9", "pub9"}, {12, "node2.scid0", "scid0"}, {12, "node2.scid1", "scid1"}},
         {"node2", "'" + sim.path(kAfgstat) + "' -l"}},
    };
    for (const auto &c : cases) {
        // The rows share one root, so the record is emptied first. Otherwise the counts of one run
        // below would include the rows before.
        sim.clear_calls();
        int result = -1;
        EXPECT_EQ(children(c.node, &result), c.want) << c.node;
        EXPECT_EQ(result, 1) << c.node;
        std::vector<FakeCall> rsh = sim.calls("rsh");
        std::vector<FakeCall> afgstat = sim.calls("afgstat");
        ASSERT_EQ(afgstat.size(), 1u) << c.node;
        // The fake notes the node it ran on, which tells a remote run apart from a local run of
        // the same command.
        EXPECT_EQ(afgstat[0].node, c.node) << "the monitor ran on the node itself";
        EXPECT_EQ(afgstat[0].argv, std::vector<std::string>{"-l"});
        if (c.rsh.empty()) {
            EXPECT_TRUE(rsh.empty()) << c.node;
            EXPECT_TRUE(sim.calls("membview").empty()) << "the local node's state is not asked";
        } else {
            ASSERT_EQ(rsh.size(), 1u) << c.node;
            EXPECT_EQ(rsh[0].argv, c.rsh) << c.node;
        }
    }
}

TEST(CnodeChildren, ConfigurationGapsAndMonitorFailures) {
    const std::string me = local_node();
    const struct {
        const char *what;
        std::vector<std::string> args;
        // Only the start of the line is needed to name it, as in "cluster.number.nets", which is
        // the key without its value.
        const char *drop_line;  // removed from the cluster configuration file
        const char *replace;    // put in its place (null: removed)
        bool remove_afgstat;
        // Since empty means that the generated report stays, a report without groups has to be
        // made through the "--afg" option, as the first row does.
        std::string afg_report;  // replaces the local report when not empty
        int result;
        std::vector<Rsrc> want;
    } cases[] = {
        {"empty report: private interfaces only",
         {"--afg", "@local="},
         nullptr,
         nullptr,
         false,
         "",
         1,
         {{12, me + ".scid0", "scid0"}, {12, me + ".scid1", "scid1"}}},
        {"no private interfaces",
         {},
         "cluster.number.nets",
         "cluster.number.nets: 0",
         false,
         "",
         1,
         {{11, me + ".nafo0", "nafo0"}}},
        {"number of interfaces missing", {}, "cluster.number.nets", nullptr, false, "", 0, {}},
        {"interface key missing", {}, "cluster.node.0.if.1", nullptr, false, "", 0, {}},
        {"node count missing", {}, "cluster.number.nodes", nullptr, false, "", 0, {}},
        {"host-name key missing before the node",
         {"--nodes", "3", "--no-hostname", "node1"},
         nullptr,
         nullptr,
         false,
         "",
         1,
         {{11, me + ".nafo0", "nafo0"}, {12, me + ".scid0", "scid0"}, {12, me + ".scid1", "scid1"}}},
        {"monitor missing", {}, nullptr, nullptr, true, "", 0, {}},
        // The tail of a long line is dropped, never read as a group line.
        {"long report line",
         {},
         nullptr,
         nullptr,
         false,
         "g1 " + std::string(2000, 'x') + " tail\ng2 y\n",
         1,
         {{11, me + ".g1", "g1"}, {11, me + ".g2", "g2"}, {12, me + ".scid0", "scid0"}, {12, me + ".scid1", "scid1"}}},
        {"header word, blank-led and empty lines",
         {},
         nullptr,
         nullptr,
         false,
         "bkggrp x\n\n  indented\ng1 a\ng2\tb\n",
         1,
         {{11, me + ".g1", "g1"}, {11, me + ".g2", "g2"}, {12, me + ".scid0", "scid0"}, {12, me + ".scid1", "scid1"}}},
    };
    for (const auto &c : cases) {
        SimRoot sim(c.args);
        if (c.drop_line) sim.edit_line(kCdb, c.drop_line, c.replace ? c.replace : "");
        if (c.remove_afgstat) sim.remove(kAfgstat);
        if (!c.afg_report.empty()) sim.node_output(me, "afgstat-l.out", c.afg_report);
        int result = -1;
        std::vector<Rsrc> got = children(me, &result);
        EXPECT_EQ(result, c.result) << c.what;
        // After a failure only the result is compared, so these rows make no promise about what
        // the list holds then.
        if (c.result == 1) {
            EXPECT_EQ(got, c.want) << c.what;
        }
    }
}

TEST(CnodeChildren, AMonitorThatIsNotExecutableIsNotRun) {
    SimRoot sim;
    sim.make_unexecutable(kAfgstat);
    int result = -1;
    children(local_node(), &result);
    // A monitor that is present but cannot be executed fails the whole call. The private
    // interfaces are not reported alone, as they are for a monitor that runs and names no group.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(sim.calls().empty());
}

TEST(CnodeChildren, AHostNameKeyMissingAtTheNodesOwnPositionFailsTheLocalNode) {
    // The local node is found by the position scan, which fails at a missing
    // key, after the monitor has run.
    SimRoot sim({"--nodes", "2", "--no-hostname", "@local"});
    int result = -1;
    children(local_node(), &result);
    EXPECT_EQ(result, 0);
}

TEST(CnodeChildren, RemoteNodeWhoseStateCannotBeAskedFails) {
    SimRoot sim(three_nodes());
    sim.remove(kMembview);
    int result = -1;
    children("node1", &result);
    EXPECT_EQ(result, 0);
    // For another node the membership decides which name rsh is given, the HA host address or the
    // node's own name. Without an answer there is no host to choose, so the call ends before rsh.
    EXPECT_TRUE(sim.calls("rsh").empty());
}

TEST(GetAFGGroups, FillsTheCallersBufferWithCommaEndedNames) {
    SimRoot sim({"--afg", "@local=nafo0,nafo1"});
    char list[ORVADM_AFG_LIST_SIZE] = "";
    ASSERT_EQ(GetAFGGroups(local_node().c_str(), list), 1);
    // The last name has its comma too, so a reader of this buffer must expect an empty piece after
    // the final comma.
    EXPECT_STREQ(list, "nafo0,nafo1,");

    // A list that does not fit is refused rather than cut into wrong names.
    std::string report = "bkggrp\n";
    // The names run from group1000 to group1119, nine characters and a comma each. That makes 120
    // * 10 = 1200 characters, plus one for the end of the string.
    for (int i = 0; i < 120; ++i) report += "group" + std::to_string(1000 + i) + " hme0\n";
    sim.node_output(local_node(), "afgstat-l.out", report);
    char full[ORVADM_AFG_LIST_SIZE] = "";
    EXPECT_EQ(GetAFGGroups(local_node().c_str(), full), 0);
    // A refusal leaves an empty string and not the names that would still have fitted.
    EXPECT_STREQ(full, "");
    // The provider itself lists them all.
    int result = -1;
    std::vector<Rsrc> got = children(local_node(), &result);
    EXPECT_EQ(result, 1);
    // 120 groups and the two private interfaces scid0 and scid1. The provider therefore does not
    // depend on the size of the caller's buffer above.
    EXPECT_EQ(got.size(), 122u);
}

// ---- Possibly mastered ----------------------------------------------------------

TEST(CnodePossMastered, LogicalHostsWhoseNodeListNamesTheNodeExactly) {
    // The names are chosen to overlap: node1 is the beginning of node10, and "node" is the
    // beginning of all three. lh1 names node10 but not node1, so a comparison by prefix or
    // substring would add lh1 to node1's hosts.
    SimRoot sim({"--node-names", "@local,node1,node10,node2", "--lhost", "lh1:node10,node2", "--lhost",
                 "lh2:node1,node2", "--lhost", "lh3:node2,node1"});
    // Two rows the generator does not write: an empty field before the node
    // list (skipped as a tokenizer skips it) and a row with one field.
    std::string ccd = sim.read(kCcd) + "LOGHOST:lh4::node1:dg\nLOGHOST:lh5\n";
    // The lh4 row has the tokens lh4 and node1 once the empty field is skipped, so node1 gets it.
    // The lh5 row has no second token, and it must neither match a node nor make the call fail.
    sim.write(kCcd, ccd);
    const struct {
        const char *node;
        std::vector<Rsrc> want;
    } cases[] = {
        {"node1", {{6, "lh2", "lh2"}, {6, "lh3", "lh3"}, {6, "lh4", "lh4"}}},
        {"node10", {{6, "lh1", "lh1"}}},
        {"node2", {{6, "lh1", "lh1"}, {6, "lh2", "lh2"}, {6, "lh3", "lh3"}}},
        {"node", {}},
    };
    for (const auto &c : cases) {
        orvadm_rsrc_t **list = nullptr;
        EXPECT_EQ(orvadm_get_cnode_poss_mastered(5, c.node, &list), 1) << c.node;
        if (c.want.empty()) {
            // A node that no row names gets result 1 and a null pointer, not a list with just the
            // end entry. take() accepts that null.
            EXPECT_EQ(list, nullptr) << "no list at all";
        }
        EXPECT_EQ(take(list), c.want) << c.node;
    }
}

TEST(CnodePossMastered, NoRowsGiveNoListAndNoDatabaseFails) {
    SimRoot sim;
    orvadm_rsrc_t **list = nullptr;
    EXPECT_EQ(orvadm_get_cnode_poss_mastered(5, "node1", &list), 1);
    EXPECT_EQ(list, nullptr);
    sim.remove(kCcd);
    // A database without rows is a valid answer, but a missing one is a failure, so the two differ
    // in the result and not in the list.
    EXPECT_EQ(orvadm_get_cnode_poss_mastered(5, "node1", &list), 0);
}

// ---- Hostile values ---------------------------------------------------------------

TEST(CnodeHostile, NamesReachTheRemoteShellAsOneWordAndHostileAddressesNever) {
    // This root only lends a directory for the marker file. The marker's path is part of the names
    // below and must be known before the root of each case is built, and the directory has to last
    // through both cases.
    SimRoot probe;
    const std::string marker = probe.root() + "/PWNED";
    const std::string node = "a;touch " + marker;
    // Covers both forms of command substitution and both kinds of quote, so quoting of one kind
    // alone would not keep the text in one piece.
    const std::string hostile = "h$(touch " + marker + ")`touch " + marker + "`'\"";
    auto json = [](const std::string &text) {
        std::string e;
        for (char ch : text) {
            // Quotes and backslashes are all that need escaping here, because the texts contain no
            // control characters.
            if (ch == '"' || ch == '\\') e += '\\';
            e += ch;
        }
        return e;
    };
    // A plain HA host address reaches rsh; the node's hostile name stays
    // one word in every line. A hostile address is refused and the node
    // answered as one that cannot be reached: no group, no rsh.
    const struct {
        std::string hahost;
        bool reached;
    } cases[] = {{"h-priv", true}, {hostile, false}};
    for (const auto &c : cases) {
        // Each raw string piece stops inside an open JSON string, so the escaped node name and
        // address land between its quotes. The cluster has the local node first and the oddly
        // named node second.
        SimRoot sim({"--shape-json", R"({"nodes": [{"name": "@local"}, {"name": ")" + json(node) + R"(", "hahost": ")" +
                                         json(c.hahost) + R"("}]})"});
        testing::internal::CaptureStdout();
        int result = -1;
        std::vector<Rsrc> got = children(node, &result);
        // The capture is ended before the first ASSERT, which would leave the function on failure
        // and keep the standard output redirected for the tests that follow.
        std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 1) << c.hahost;
        ASSERT_FALSE(got.empty()) << c.hahost;
        std::vector<FakeCall> rsh = sim.calls("rsh");
        if (c.reached) {
            EXPECT_EQ(got[0], (Rsrc{11, node + ".nafo0", "nafo0"}));
            ASSERT_EQ(rsh.size(), 1u);
            ASSERT_EQ(rsh[0].argv.size(), 2u);
            EXPECT_EQ(rsh[0].argv[0], c.hahost) << "the HA host address arrived as one argument";
            EXPECT_EQ(said, "");
        } else {
            // The refusal costs the groups but not the call: the result is still 1, and the list
            // begins with the private interfaces, which come from the configuration.
            EXPECT_EQ(got[0], (Rsrc{12, node + ".scid0", "scid0"}));
            EXPECT_EQ(rsh.size(), 0u);
            EXPECT_EQ(said, "ORV:: remote host " + hostile + " refused: not a plain host name or address.\n");
        }
        // The marker would appear if a shell had run one of the touch commands contained in the
        // names. It lies under the probe's root, and the next line looks in the root of this case
        // as well.
        EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing was run";
        EXPECT_FALSE(sim.exists("/PWNED"));
    }
}

}  // namespace

namespace {

TEST(CnodeRootPath, CommandPathsUnderARootWithShellCharactersStayOneWord) {
    // The second argument puts a quote, blanks, a semicolon and both forms of command substitution
    // into the path of the root, and thereby into the path of each command the calls below start.
    SimRoot sim({"--nodes", "2"}, "it's a $(touch PWNED) `dir`; x");
    EXPECT_EQ(GetClusterNodeState(), 1);
    int status = -1;
    EXPECT_EQ(GetNodeStatus("node1", 1, &status), 1);
    EXPECT_EQ(status, 1);
    int result = -1;
    // The remote path goes through one more shell than the local one below, so its quoting has to
    // hold on the other side of rsh too. Both ways must still find the group nafo0.
    std::vector<Rsrc> remote = children("node1", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(remote.front(), (Rsrc{11, "node1.nafo0", "nafo0"}));
    std::vector<Rsrc> local = children(local_node(), &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(local.front(), (Rsrc{11, local_node() + ".nafo0", "nafo0"}));
    // at() throws if there is no recorded call or too few arguments, and googletest reports that
    // as a failure. An equal path shows that waitcap received it undivided.
    EXPECT_EQ(sim.calls("waitcap").at(0).argv.at(2), sim.path(kMembview));
    // The touch in the root's name has a relative path, so its file would appear in the directory
    // where the shell ran. Both the test's own directory and the root are looked at.
    EXPECT_FALSE(std::filesystem::exists("PWNED"));
    EXPECT_FALSE(sim.exists("/PWNED"));
}

}  // namespace
