// The cluster provider on generated clusters, and the cluster manager
// entry's wait for membership, proved attempt by attempt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jni/cluster_manager.hpp"
#include "orvadm/providers.h"
#include "sim_root.hpp"

namespace {

using orv::test::local_node;
using orv::test::SimRoot;

// Absolute paths as the installed software names them. The tests hand them only to SimRoot's
// remove, write, read and edit_line, so a change to a path here must match the place where SimRoot
// puts that file.
constexpr const char *kCdb = "/etc/opt/QTRXcluster/conf/simcluster.cdb";
constexpr const char *kCcd = "/etc/opt/QTRXcluster/conf/ccd.database";
constexpr const char *kNameFile = "/etc/opt/QTRXcluster/conf/default_clustername";
constexpr const char *kLinkscan = "/opt/QTRXvlk/bin/linkscan";

// A value copy of one orvadm_rsrc_t, so a list can be freed before its contents are compared. The
// defaulted equality makes EXPECT_EQ on two vectors check type, name, length and order in one
// step.
struct Rsrc {
    int type;
    std::string name;
    bool operator==(const Rsrc &) const = default;
};

// Found by gtest through argument-dependent lookup, which needs it in the same namespace as Rsrc;
// a failed vector comparison then prints {7,0} instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Rsrc &r) { return os << "{" << r.type << "," << r.name << "}"; }

// The children, with the check that every record has a null label.
std::vector<Rsrc> cluster_children(int *result) {
    // Starts as null so that a query that fails without setting a list gives an empty vector;
    // callers tell failure from an empty answer by the result alone.
    orvadm_rsrc_t **list = nullptr;
    *result = orvadm_get_cluster_children(1, "ignored", &list);
    std::vector<Rsrc> out;
    // The list is an array of pointers closed by a null pointer, with no separate count. A null
    // list counts as no entries.
    for (orvadm_rsrc_t **p = list; p != nullptr && *p != nullptr; ++p) {
        EXPECT_EQ((*p)->label, nullptr) << (*p)->name;
        // A std::string must not be built from a null pointer, so a null name is turned into
        // visible text that no expected list contains.
        out.push_back({(*p)->type, (*p)->name != nullptr ? (*p)->name : "(null)"});
    }
    // Freed only after the loop; the strings in the returned vector are copies and outlive the
    // list.
    orvadm_free_rsrcs(&list);
    return out;
}

// Only the children of the given type, in order.
std::vector<Rsrc> of_type(const std::vector<Rsrc> &all, int type) {
    std::vector<Rsrc> out;
    for (const Rsrc &r : all)
        if (r.type == type) out.push_back(r);
    return out;
}

// The same kind of value copy for a property. In the expectations below, id 3 carries the
// interconnect type and id 1 the volume manager.
struct Prop {
    int id;
    std::string value;  // "(null)" for a null value
    bool operator==(const Prop &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Prop &p) { return os << "{" << p.id << "," << p.value << "}"; }

// Works like cluster_children, but for properties: it copies id and value, requires name and
// description to be null for each record, then frees the list.
std::vector<Prop> cluster_props(int *result) {
    orvadm_prop_t **list = nullptr;
    *result = orvadm_get_cluster_props(1, "ignored", &list);
    std::vector<Prop> out;
    for (orvadm_prop_t **p = list; p != nullptr && *p != nullptr; ++p) {
        EXPECT_EQ((*p)->name, nullptr);
        EXPECT_EQ((*p)->description, nullptr);
        out.push_back({(*p)->id, (*p)->value != nullptr ? (*p)->value : "(null)"});
    }
    orvadm_free_props(&list);
    return out;
}

// ---- State, child types, the answers without a list --------------------------

TEST(ClusterFixedAnswers, StateChildTypesAndRelations) {
    orvadm_state_t *s = nullptr;
    // ASSERT rather than EXPECT, because the next lines read through the pointer and must not run
    // after a failed query.
    ASSERT_EQ(orvadm_get_cluster_state(1, "whatever", &s), 1);
    EXPECT_EQ(s->code, 1);
    EXPECT_STREQ(s->text, "Up");
    orvadm_free_state_struct(&s);

    int count = 0, types[20] = {};
    EXPECT_EQ(orvadm_get_cluster_child_types(1, "x", &count, types), 1);
    // Only the first count entries are compared; the rest of the array is spare room.
    EXPECT_EQ(std::vector<int>(types, types + count), (std::vector<int>{2, 4, 5, 6, 7, 8}));

    // Both pointers begin as null, so the checks after the four calls show that these queries
    // answer 1, success, and still hand back no list and no record.
    orvadm_rsrc_t **list = nullptr;
    orvadm_rsrc_t *one = nullptr;
    EXPECT_EQ(orvadm_get_cluster_primaries(1, "x", &list), 1);
    EXPECT_EQ(orvadm_get_cluster_current_primary(1, "x", &one), 1);
    EXPECT_EQ(orvadm_get_cluster_poss_mastered(1, "x", &list), 1);
    EXPECT_EQ(orvadm_get_cluster_affiliates(1, "x", &list), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(one, nullptr);
}

TEST(ClusterIsChild, EveryResourceIsAChildLabelledByItsName) {
    for (const char *name : {"node1", "lh1.ORACLE.ora1", "", "a;touch PWNED"}) {
        char *label = nullptr;
        EXPECT_EQ(orvadm_is_cluster_child(1, "c", 5, name, &label), 1) << name;
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label, name);
        // Compares the two addresses, whereas the check before it compares the text.
        EXPECT_NE(label, name) << "a copy the bridge frees";
        // The label is released with free, so the provider has to allocate it with malloc or a
        // relative such as strdup, not with new.
        std::free(label);
    }
}

// ---- Bit masks of cluster.pdbapps ------------------------------------------------

TEST(ClusterPdbApps, VolumeManagerAndParallelServiceFromTheBits) {
    // Bit 8 adds the CVM child and bit 1 OPS; without bit 1, bit 4 gives Sybase, and only then
    // does bit 2 give Informix. So 6 (4+2) gives Sybase and 7 (4+2+1) gives OPS. The volume
    // manager is CVM for bit 8, else VxVM for bit 16, else TKM, which makes 24 (16+8) CVM. Text
    // that is no number acts like 0.
    const struct {
        const char *mask;        // "none": no key
        std::vector<Rsrc> head;  // the children before the switches
        const char *volume_manager;
    } cases[] = {
        {"9", {{8, "CVM"}, {4, "OPS"}}, "CVM"},
        {"6", {{4, "Sybase"}}, "TKM"},
        {"2", {{4, "Informix"}}, "TKM"},
        {"0", {}, "TKM"},
        {"16", {}, "VxVM"},
        {"24", {{8, "CVM"}}, "CVM"},
        {"7", {{4, "OPS"}}, "TKM"},
        {"32", {}, "TKM"},
        {"junk", {}, "TKM"},
        {"511", {{8, "CVM"}, {4, "OPS"}}, "CVM"},
    };
    for (const auto &c : cases) {
        SimRoot sim({"--pdbapps", c.mask, "--no-switches"});
        int result = -1;
        std::vector<Rsrc> all = cluster_children(&result);
        ASSERT_EQ(result, 1) << c.mask;
        // Gathers types 8 and 4 from anywhere in the list, so a stray one further down would show
        // up here; the prefix comparison after it then proves their position.
        std::vector<Rsrc> head;
        for (const Rsrc &r : all)
            if (r.type == 8 || r.type == 4) head.push_back(r);
        EXPECT_EQ(head, c.head) << c.mask;
        ASSERT_GE(all.size(), head.size());
        EXPECT_EQ(std::vector<Rsrc>(all.begin(), all.begin() + static_cast<long>(head.size())), c.head)
            << "they come first";
        std::vector<Prop> props = cluster_props(&result);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(props, (std::vector<Prop>{{3, "SCI"}, {1, c.volume_manager}})) << c.mask;
    }
}

// A missing key is not the same as an unreadable value: "junk" above still succeeds with no such
// children, while no key at all turns the children's result to 0. The properties fall back to TKM.
TEST(ClusterPdbApps, MissingMaskFailsTheChildrenButNotTheProperties) {
    SimRoot sim({"--pdbapps", "none"});
    int result = -1;
    cluster_children(&result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(cluster_props(&result), (std::vector<Prop>{{3, "SCI"}, {1, "TKM"}}));
    EXPECT_EQ(result, 1);
}

// ---- SCI switches ------------------------------------------------------------------

TEST(ClusterSwitches, PresentOnlyForSciWithNetsAndASwitchLine) {
    // The last two columns are separate on purpose: they tell a report that ran but held no
    // matching line from a command that was never started. In each case the query itself still
    // succeeds.
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string linkscan_out;  // replaces the local report when not empty
        bool remove_linkscan;
        bool want_switches;
        bool linkscan_runs;
    } cases[] = {
        {"SCI with nets and switches", {}, "", false, true, true},
        {"interconnect type in lower case", {"--net-if-type", "sci"}, "", false, true, true},
        {"other interconnect type", {"--net-if-type", "ethernet"}, "", false, false, false},
        {"no ccm.nets", {"--no-ccm-nets"}, "", false, false, false},
        {"no switch line", {"--no-switches"}, "", false, false, true},
        {"status command missing", {}, "", true, false, false},
        {"the line after others", {}, "vlk: nothing\nvlk: more\nx Switch Serial Number y\n", false, true, true},
        {"the words beyond the line limit", {}, std::string(1100, 'x') + "Switch Serial Number\n", false, false, true},
        {"other case", {}, "switch serial number\n", false, false, true},
    };
    for (const auto &c : cases) {
        SimRoot sim(c.args);
        // Set after SimRoot is built, since it replaces the report generated from the arguments.
        if (!c.linkscan_out.empty()) sim.node_output(local_node(), "linkscan.out", c.linkscan_out);
        if (c.remove_linkscan) sim.remove(kLinkscan);
        int result = -1;
        std::vector<Rsrc> got = of_type(cluster_children(&result), 7);
        EXPECT_EQ(result, 1) << c.what;
        // The switches come as a fixed pair named "0" and "1". One matching line is enough for
        // both, as the case with a single "Switch Serial Number" line shows.
        const std::vector<Rsrc> switches = {{7, "0"}, {7, "1"}};
        EXPECT_EQ(got, c.want_switches ? switches : std::vector<Rsrc>{}) << c.what;
        std::vector<orv::test::FakeCall> runs = sim.calls("linkscan");
        EXPECT_EQ(runs.size(), c.linkscan_runs ? 1u : 0u) << c.what;
        for (const orv::test::FakeCall &run : runs) EXPECT_TRUE(run.argv.empty()) << "the plain report";
    }
}

// Unlike "ethernet", which only leaves the switches out, a missing interconnect type fails the
// children query. The properties still succeed, with a null value for id 3.
TEST(ClusterSwitches, MissingInterconnectTypeFailsTheChildrenAndLeavesThePropertyNull) {
    SimRoot sim({"--net-if-type", "none"});
    int result = -1;
    cluster_children(&result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(cluster_props(&result), (std::vector<Prop>{{3, "(null)"}, {1, "TKM"}}));
    EXPECT_EQ(result, 1);
}

// ---- Logical hosts, nodes, data services, and the order of it all -----------------

TEST(ClusterChildren, AllSixKindsInTheirOrder) {
    SimRoot sim({"--node-names", "@local,n1,n2", "--pdbapps", "9", "--lhost", "lh1:n1", "--lhost", "lh2:n2", "--ds",
                 "oracle", "--ds", "ha-oracle", "--ds", "webserver", "--ds", "nfs"});
    int result = -1;
    std::vector<Rsrc> got = cluster_children(&result);
    EXPECT_EQ(result, 1);
    // Mask 9 is 8+1, hence CVM and OPS. The four data services give three entries: "oracle" and
    // "ha-oracle" both become ORACLE and are not merged, and "webserver" gets no entry.
    const std::vector<Rsrc> want = {
        {8, "CVM"},        {4, "OPS"}, {7, "0"},  {7, "1"},      {6, "lh1"},    {6, "lh2"},
        {5, local_node()}, {5, "n1"},  {5, "n2"}, {2, "ORACLE"}, {2, "ORACLE"}, {2, "NFS"},
    };
    EXPECT_EQ(got, want);
}

TEST(ClusterChildren, NodeScanBoundsAndGaps) {
    // A node is listed only if its number is below cmm.nodes and its host-name key exists. A gap
    // is passed over, so node2 is found although node1 has no key. A negative or non-numeric count
    // gives no nodes but success; only a missing line fails. The count of two billion shows that
    // the scan still ends.
    const struct {
        const char *what;
        std::vector<std::string> args;
        const char *cmm_line;  // replaces "cmm.nodes" (empty: removed)
        int result;
        std::vector<std::string> nodes;
    } cases[] = {
        {"host-name key missing for node 1",
         {"--nodes", "3", "--no-hostname", "node1"},
         nullptr,
         1,
         {local_node(), "node2"}},
        {"cmm.nodes smaller than the nodes", {"--nodes", "3"}, "cmm.nodes: 2", 1, {local_node(), "node1"}},
        {"cmm.nodes larger than the nodes", {"--nodes", "2"}, "cmm.nodes: 5", 1, {local_node(), "node1"}},
        {"cmm.nodes of two billion",
         {"--nodes", "3", "--no-hostname", "node1"},
         "cmm.nodes: 2000000000",
         1,
         {local_node(), "node2"}},
        {"cmm.nodes negative", {"--nodes", "2"}, "cmm.nodes: -3", 1, {}},
        {"cmm.nodes not a number", {"--nodes", "2"}, "cmm.nodes: many", 1, {}},
        {"cmm.nodes missing", {"--nodes", "2"}, "", 0, {}},
    };
    for (const auto &c : cases) {
        SimRoot sim(c.args);
        // Tests the pointer, not the text: nullptr keeps the generated line, while an empty string
        // reaches edit_line and removes it.
        if (c.cmm_line) sim.edit_line(kCdb, "cmm.nodes", c.cmm_line);
        int result = -1;
        std::vector<Rsrc> got = of_type(cluster_children(&result), 5);
        EXPECT_EQ(result, c.result) << c.what;
        // After a failed query only the result matters, so the node list is not compared.
        if (c.result != 1) continue;
        std::vector<Rsrc> want;
        for (const std::string &n : c.nodes) want.push_back({5, n});
        EXPECT_EQ(got, want) << c.what;
    }
}

TEST(ClusterChildren, RowsOfTheConfigurationDatabase) {
    SimRoot sim({"--no-switches"});
    // Replaces the whole generated database. The rows cover missing trailing fields, an empty
    // name, and LOGHOSTX, which must not match because the first field has to be exactly LOGHOST.
    sim.write(kCcd,
              "# rows\n"
              "LOGHOST:lhb:n1:dg:ip\n"
              "DS_INFO:Sybase-12:1::12:/opt/syb\n"
              "LOGHOST:lha\n"
              "DS_INFO:payroll:1::1:/opt/p\n"
              "LOGHOST::n2\n"
              "DS_INFO:NSHTTP\n"
              "LOGHOSTX:lhx:n1\n");
    int result = -1;
    std::vector<Rsrc> all = cluster_children(&result);
    EXPECT_EQ(result, 1);
    // Rows in file order, field 1 taken as written (also when empty).
    EXPECT_EQ(of_type(all, 6), (std::vector<Rsrc>{{6, "lhb"}, {6, "lha"}, {6, ""}}));
    // Names are mapped to fixed labels, so Sybase-12 becomes SYBASE and NSHTTP becomes HTTP;
    // payroll matches no known service and is dropped.
    EXPECT_EQ(of_type(all, 2), (std::vector<Rsrc>{{2, "SYBASE"}, {2, "HTTP"}}));
}

TEST(ClusterChildren, MissingFilesFailTheQueries) {
    // The properties do not need the configuration database, so its loss fails the children only.
    // The other two files are needed by both queries.
    const struct {
        const char *what;
        const char *remove;
        int children;
        int props;
    } cases[] = {
        {"no configuration database", kCcd, 0, 1},
        {"no cluster configuration file", kCdb, 0, 0},
        {"no cluster name", kNameFile, 0, 0},
    };
    for (const auto &c : cases) {
        SimRoot sim;
        sim.remove(c.remove);
        int result = -1;
        cluster_children(&result);
        EXPECT_EQ(result, c.children) << c.what;
        cluster_props(&result);
        EXPECT_EQ(result, c.props) << c.what;
        // Covers both queries. With default arguments linkscan would run, so this also shows that
        // a missing database is noticed before any command starts.
        EXPECT_TRUE(sim.calls().empty()) << "nothing runs: " << c.what;
    }
}

TEST(ClusterChildren, HostileConfigurationValuesRunNothing) {
    // Exists only to supply a real directory: the marker path must be known before the second
    // SimRoot is built, because it is part of that one's arguments.
    SimRoot probe;
    const std::string marker = probe.root() + "/PWNED";
    SimRoot sim({"--node-names", "@local,a;touch " + marker, "--lhost", "lh$(touch " + marker + ")", "--net-if-type",
                 "SCI;touch " + marker});
    int result = -1;
    std::vector<Rsrc> got = cluster_children(&result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(of_type(got, 5), (std::vector<Rsrc>{{5, local_node()}, {5, "a;touch " + marker}}));
    EXPECT_EQ(of_type(got, 6), (std::vector<Rsrc>{{6, "lh$(touch " + marker + ")"}}));
    EXPECT_TRUE(of_type(got, 7).empty()) << "an interconnect type that is not SCI";
    // The directory exists, so a shell given any of these values could have created the file; its
    // absence means none of them was executed.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// ---- The cluster manager entry's wait ------------------------------------------------

TEST(ClusterManagerWait, PausesSixtySecondsAfterEachFailedAttempt) {
    // Each list scripts the outcomes of successive attempts, and pauses equals the number of false
    // entries before the first true.
    const struct {
        std::vector<bool> attempts;
        int pauses;
    } cases[] = {{{true}, 0}, {{false, true}, 1}, {{false, false, false, true}, 3}};
    for (const auto &c : cases) {
        std::size_t next = 0;
        std::vector<unsigned> pauses;
        // Both the attempt and the pause are passed in, so no real time goes by. The at() call
        // throws if the wait asks for more attempts than scripted, which stops a loop that misses
        // its success.
        orv::cluster_manager::wait_until_joined([&] { return c.attempts.at(next++); },
                                                [&](unsigned s) { pauses.push_back(s); });
        EXPECT_EQ(next, c.attempts.size()) << "stops at the first attempt that succeeds";
        // Round parentheses build that many copies of 60, so three failures expect {60, 60, 60}
        // and an immediate success expects an empty vector: no pause comes before the first
        // attempt.
        EXPECT_EQ(pauses, std::vector<unsigned>(static_cast<std::size_t>(c.pauses), 60u));
    }
}

TEST(ClusterManagerAttempt, JoinedOnlyWhenConfiguredAnsweringAndListed) {
    // The membview column shows how far an attempt gets. The last three cases are settled from the
    // configuration without running it. A hanging framework must count as not joined rather than
    // block the attempt. A gap before the local node also means not joined, although the children
    // scan above passes over such gaps.
    const struct {
        const char *what;
        std::vector<std::string> args;
        bool joined;
        bool membview_runs;
    } cases[] = {
        {"already a member", {"--nodes", "2"}, true, true},
        {"framework does not answer", {"--nodes", "2", "--framework", "@local=down"}, false, true},
        {"framework hangs", {"--nodes", "2", "--framework", "@local=hang"}, false, true},
        {"not in the membership list", {"--nodes", "2", "--members", "node1"}, false, true},
        {"host name not configured", {"--node-names", "node1,node2"}, false, false},
        {"host-name key missing before it", {"--node-names", "node1,@local", "--no-hostname", "node1"}, false, false},
        {"no cluster name yet", {"--no-cluster-name"}, false, false},
    };
    for (const auto &c : cases) {
        SimRoot sim(c.args);
        EXPECT_EQ(orv::cluster_manager::has_joined(), c.joined) << c.what;
        EXPECT_EQ(!sim.calls("membview").empty(), c.membview_runs) << c.what;
    }
}

TEST(ClusterManagerAttempt, ReadsTheConfigurationAfreshEachTime) {
    // Nodes are numbered from 0, so these two are nodes 0 and 1, both members, and the local host
    // is not configured at all.
    SimRoot sim({"--node-names", "node1,node2", "--members", "0,1"});
    EXPECT_FALSE(orv::cluster_manager::has_joined());
    // The node is configured while the server waits, as node 2, a member.
    sim.edit_line(kCdb, "cluster.number.nodes", "cluster.number.nodes: 3");
    // write replaces the whole file, so the current text is read back and the new key appended.
    // Count, host name and membership report must all include node 2 for the next attempt to
    // succeed.
    sim.write(kCdb, sim.read(kCdb) + "cluster.node.2.hostname: " + local_node() + "\n");
    sim.node_output(local_node(), "membview.out", "membership: 0 1 2\n");
    // The second call runs in the same process, so a configuration kept from the first call would
    // make this fail.
    EXPECT_TRUE(orv::cluster_manager::has_joined());
}

}  // namespace
