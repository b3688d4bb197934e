// Access to the cluster's configuration files under the installation root:
// the cluster name, the cluster configuration file, rows and fields of the
// configuration database, node names and numbers, and the orv::Cdb owner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/cnode.hpp"
#include "libcdb/common/cdb_scan.hpp"
#include "orvadm/config.h"
#include "platform/paths.hpp"
#include "platform/root.hpp"
#include "temp_tree.hpp"
#include "util/cdb_ref.hpp"
#include "util/config.hpp"

namespace {

using orv::test::TempTree;

// Takes over a malloc'd string from the C interface, copies it and frees it. Null becomes nullopt,
// so a comparison can tell "no answer" from an empty string, and the caller has nothing left to
// free.
std::optional<std::string> owned(char *s) {
    if (s == nullptr) return std::nullopt;
    std::string out(s);
    std::free(s);
    return out;
}

// A cluster installation in a temporary directory, with ORVADM_ROOT pointing
// at it for the length of the test and set back afterwards.
class ClusterRoot : public testing::Test {
protected:
    void SetUp() override {
        // The old value is copied into saved_ at once, because the pointer from getenv may stop
        // being valid when setenv changes the same variable.
        const char *old = std::getenv(orv::kRootVariable);
        if (old != nullptr) saved_ = old;
        ASSERT_EQ(setenv(orv::kRootVariable, tree_.root().c_str(), 1), 0);
    }
    void TearDown() override {
        // saved_ without a value means the variable was not set before the test. It is then unset
        // again rather than set to "", which a later test could read as a root of its own.
        if (saved_)
            setenv(orv::kRootVariable, saved_->c_str(), 1);
        else
            unsetenv(orv::kRootVariable);
    }

    // Writes a file at its fixed path below the root.
    std::string write_fixed(std::string_view fixed_path, std::string_view content) {
        // Fixed paths begin with '/', while tree_.write takes a path relative to the temporary
        // root, so the first character is dropped: "/etc/opt/x" is written as "etc/opt/x" below
        // the root. An empty path would make substr throw.
        return tree_.write(fixed_path.substr(1), content);
    }
    // May be called repeatedly in one test: the new content replaces the old, and the tests rely
    // on the next lookup seeing it.
    void cluster_name(std::string_view content) { write_fixed(orv::paths::kClusterNameFile, content); }
    // No separator is put between the two parts, so kConfDir has to bring its own trailing slash.
    // The result is still a fixed path; it needs write_fixed or tree_.root() in front to name a
    // real file.
    std::string conf(std::string_view file) { return std::string(orv::paths::kConfDir) + std::string(file); }

    TempTree tree_;
    std::optional<std::string> saved_;
};

// ---------------------------------------------------------------------------
// The cluster name.

struct NameCase {
    // Becomes the suffix of the generated test's name, so it has to be unique within the table and
    // made of characters GoogleTest accepts there, without spaces or dashes.
    const char *name;
    std::string content;
    // nullopt stands for a null result, which differs from an empty name: an empty file gives
    // nullopt, a file holding just "\n" gives "".
    std::optional<std::string> expected;
};

// ClusterRoot already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ClusterName : public ClusterRoot, public testing::WithParamInterface<NameCase> {};

TEST_P(ClusterName, FirstLineOfTheNameFile) {
    cluster_name(GetParam().content);
    EXPECT_EQ(owned(get_local_cluster_name()), GetParam().expected);
}

// Runs the core function over the same table as the C function, so the two cannot drift apart on
// empty files, carriage returns or overlong lines without a case failing.
TEST_P(ClusterName, CoreReadsTheSameName) {
    cluster_name(GetParam().content);
    EXPECT_EQ(orv::config::local_cluster_name(), GetParam().expected);
}

// The name is the first line without its newline, and nothing else is trimmed: " alpha \r\n" keeps
// both blanks and the carriage return. At most 79 bytes are kept, so a line of 79 comes back whole
// while one of 200 is cut to its first 79 and is not refused.
INSTANTIATE_TEST_SUITE_P(
    Files, ClusterName,
    testing::Values(NameCase{"NameAndNewline", "alpha\n", "alpha"}, NameCase{"NameWithoutNewline", "alpha", "alpha"},
                    NameCase{"EmptyFile", "", std::nullopt}, NameCase{"EmptyFirstLine", "\n", ""},
                    NameCase{"OnlyTheFirstLine", "alpha\nbeta\n", "alpha"},
                    NameCase{"OnlyTheNewlineIsRemoved", " alpha \r\n", " alpha \r"},
                    NameCase{"SeventyNineBytesWhole", std::string(79, 'n') + "\n", std::string(79, 'n')},
                    NameCase{"LongerLineCutAt79", std::string(200, 'n') + "\n", std::string(79, 'n')}),
    [](const testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

// Without a name there is no file name to form, so get_cdb has to answer null as well. No
// configuration file is written here; the case with a name but no such file is "gamma" in
// ClusterCdbNullCases.
TEST_F(ClusterRoot, MissingNameFileGivesNull) {
    EXPECT_EQ(get_local_cluster_name(), nullptr);
    EXPECT_EQ(get_cdb(), nullptr);
}

// ---------------------------------------------------------------------------
// The cluster configuration file.

TEST_F(ClusterRoot, ClusterCdbIsNamedByTheClusterName) {
    cluster_name("alpha\n");
    write_fixed(conf("alpha.cdb"), "cluster.number.nodes: 2\n");
    // The two files differ in their node count, so the value read shows which of them was opened.
    write_fixed(conf("beta.cdb"), "cluster.number.nodes: 7\n");
    // The owner takes over the handle get_cdb opened and closes it at the end of the test, so no
    // cdbclose is needed here.
    orv::Cdb cdb(get_cdb());
    ASSERT_TRUE(cdb);
    EXPECT_EQ(cdb.value(orv::keys::kNumberNodes), "2");

    orv::Cdb again = orv::Cdb::cluster();
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value(orv::keys::kNumberNodes), "2");

    // The name file is rewritten in the middle of the test to show that the name is read anew on
    // each call: a cached "alpha" would still answer 2 here instead of 7.
    cluster_name("beta");
    EXPECT_EQ(orv::Cdb::cluster().value(orv::keys::kNumberNodes), "7");
}

TEST_F(ClusterRoot, ClusterCdbNullCases) {
    write_fixed(conf("alpha.cdb"), "k: v\n");
    // This is the file an empty name would lead to, "" plus ".cdb". With it in place, a null
    // result for the first two names comes from refusing the empty name and not from a failed
    // open.
    write_fixed(conf(".cdb"), "k: v\n");
    // Files a hostile name could reach outside the configuration directory.
    tree_.write("escaped.cdb", "k: v\n");
    // Seen from the conf directory, "../escaped" plus ".cdb" resolves to this file, and four steps
    // up resolve to the escaped.cdb at the root written just above. Both exist, so opening either
    // would give a handle and fail the test.
    tree_.write("etc/opt/QTRXcluster/escaped.cdb", "k: v\n");
    tree_.write("etc/opt/QTRXcluster/conf/sub/x.cdb", "k: v\n");
    // The name ".." plus ".cdb" gives "...cdb", an ordinary file inside the directory. It exists
    // so that the refusal of ".." is what the test sees; the same goes for "a..b", where the dots
    // merely occur inside the name.
    write_fixed(conf("...cdb"), "k: v\n");
    write_fixed(conf("a..b.cdb"), "k: v\n");
    const char *names[] = {
        "",                                // empty name file
        "\n",                              // empty name
        "gamma\n",                         // no such cdb file
        "../escaped\n",                    // leaves the directory
        "../../../../escaped\n",           //
        "sub/x\n",                         // a slash is refused even inside it
        "/etc/opt/QTRXcluster/escaped\n",  //
        "..\n",                            //
        "a..b\n",                          //
    };
    for (const char *name : names) {
        cluster_name(name);
        // The raw handle is kept so that it can be closed even when the expectation fails. On a
        // passing run h is null, so cdbclose is called with null on each round.
        cdb_handle_t *h = get_cdb();
        EXPECT_EQ(h, nullptr) << '"' << name << '"';
        cdbclose(h);
        EXPECT_FALSE(orv::Cdb::cluster()) << '"' << name << '"';
    }
    // The path function refuses such a name by itself, before any open is tried. For an accepted
    // name it returns the full path with the installation root in front, not the fixed path.
    cluster_name("../escaped\n");
    EXPECT_EQ(orv::config::cluster_cdb_path(), std::nullopt);
    cluster_name("alpha\n");
    EXPECT_EQ(orv::config::cluster_cdb_path(), tree_.root() + conf("alpha.cdb"));
}

// ---------------------------------------------------------------------------
// Fields of configuration database rows, counted from 1.

TEST(CcdField, Table) {
    // Numbers below 2, down to INT_MIN, all mean the first field. A colon starts another field
    // even when nothing follows it: "a:" has an empty field 2 and no field 3, while "" has one
    // empty field and no second. Null is kept for a field that does not exist.
    struct {
        const char *row;
        int n;
        const char *field;  // null: no such field
    } cases[] = {
        {"lh1:alpha,beta:dg1:lh1-net", 0, "lh1"},
        {"lh1:alpha,beta:dg1:lh1-net", 1, "lh1"},
        {"lh1:alpha,beta:dg1:lh1-net", -5, "lh1"},
        {"lh1:alpha,beta:dg1:lh1-net", INT_MIN, "lh1"},
        {"lh1:alpha,beta:dg1:lh1-net", 2, "alpha,beta"},
        {"lh1:alpha,beta:dg1:lh1-net", 3, "dg1"},
        {"lh1:alpha,beta:dg1:lh1-net", 4, "lh1-net"},
        {"lh1:alpha,beta:dg1:lh1-net", 5, nullptr},
        {"lh1:alpha,beta:dg1:lh1-net", INT_MAX, nullptr},
        {"a::b", 2, ""},
        {"a::b", 3, "b"},
        {"a:", 2, ""},
        {"a:", 3, nullptr},
        {":a", 1, ""},
        {"", 1, ""},
        {"", 2, nullptr},
        {"plain", 1, "plain"},
        {"plain", 2, nullptr},
    };
    for (const auto &c : cases) {
        // A copy taken before the calls, so that a splitter writing terminators into the row it
        // was given would show up in the comparison afterwards.
        std::string row = c.row;
        std::optional<std::string> expected;
        if (c.field != nullptr) expected = c.field;
        // The C function and the core function are held to the same expectation, with null from
        // the first matching nullopt from the second.
        EXPECT_EQ(owned(get_ccd_field(c.row, c.n)), expected) << c.row << " field " << c.n;
        EXPECT_EQ(orv::ccd_field(c.row, c.n), expected) << c.row << " field " << c.n;
        EXPECT_EQ(row, c.row) << "the row is not changed";
    }
    EXPECT_EQ(get_ccd_field(nullptr, 1), nullptr);
}

// ---------------------------------------------------------------------------
// Rows of the configuration database.

class CcdRows : public testing::Test {
protected:
    void SetUp() override {
        // The order of the lines matters to the tests. "short" has a single field and lies between
        // the longer LOGHOST rows, and lh2 has two rows, so the tests can tell the first match
        // from a later one and see that a row without the wanted field does not end the search.
        path_ = tree_.write("ccd.database",
                            "LOGHOST:lh1:alpha,beta:dg1\n"
                            "DS_INFO:ORACLE:x\n"
                            "LOGHOST:short\n"
                            "LOGHOST:lh2:beta:dg2\n"
                            "LOGHOST:lh2:gamma:dg3\n"
                            "OTHER:lh3:z\n");
        cdb_ = orv::Cdb::open(path_);
        ASSERT_TRUE(cdb_);
    }
    TempTree tree_;
    std::string path_;
    orv::Cdb cdb_;
};

// Field n has to equal the match exactly. For "beta" in field 2, the lh1 row holds "alpha,beta"
// and is passed over, "short" has no field 2, and "lh2:beta:dg2" is the first hit. The row comes
// back without its key, and field numbers count from the text behind the key, with 0 read as 1.
TEST_F(CcdRows, FirstRowWhoseFieldEqualsTheMatch) {
    struct {
        const char *key;
        const char *match;
        int n;
        const char *row;
    } cases[] = {
        {"LOGHOST", "lh1", 1, "lh1:alpha,beta:dg1"},
        {"LOGHOST", "lh2", 1, "lh2:beta:dg2"},
        {"LOGHOST", "lh3", 1, nullptr},
        {"LOGHOST", "beta", 2, "lh2:beta:dg2"},
        {"LOGHOST", "gamma", 2, "lh2:gamma:dg3"},
        {"LOGHOST", "dg3", 3, "lh2:gamma:dg3"},
        {"LOGHOST", "short", 0, "short"},
        {"LOGHOST", "", 2, nullptr},    // "short" has no field 2: passed over
        {"LOGHOST", "lh", 1, nullptr},  // whole field only
        {"LOGHOST", "LH1", 1, nullptr},
        {"OTHER", "lh3", 1, "lh3:z"},
        {"NONE", "lh1", 1, nullptr},
    };
    // One handle serves all the cases, so each lookup has to start at the first row whatever the
    // one before left behind: after "dg3" has been found in the fifth line, "short" in the third
    // must still be found.
    for (const auto &c : cases) {
        std::optional<std::string> expected;
        if (c.row != nullptr) expected = c.row;
        EXPECT_EQ(owned(get_ccd_row(cdb_.get(), c.key, c.match, c.n)), expected) << c.key << " " << c.match;
        EXPECT_EQ(cdb_.row(c.key, c.match, c.n), expected) << c.key << " " << c.match;
    }
}

TEST_F(CcdRows, PositionIsBehindTheRowReturned) {
    // The first of the two lh2 rows is returned, which leaves the handle positioned just behind
    // it. cdbnmatch goes on from there and gives the gamma row; had the lookup put the position
    // back to the start, it would give the lh1 row instead.
    char *row = get_ccd_row(cdb_.get(), "LOGHOST", "lh2", 1);
    ASSERT_NE(row, nullptr);
    std::free(row);
    char *next = nullptr;
    ASSERT_EQ(cdbnmatch(cdb_.get(), "LOGHOST", &next), CDB_OK);
    EXPECT_STREQ(next, "lh2:gamma:dg3");
    std::free(next);
}

TEST_F(CcdRows, BadArgumentsGiveNull) {
    EXPECT_EQ(get_ccd_row(nullptr, "LOGHOST", "lh1", 1), nullptr);
    EXPECT_EQ(get_ccd_row(cdb_.get(), nullptr, "lh1", 1), nullptr);
    EXPECT_EQ(get_ccd_row(cdb_.get(), "LOGHOST", nullptr, 1), nullptr);
    // An owner without a handle answers as the C function does for a null one, so callers need no
    // check before asking for a row.
    EXPECT_EQ(orv::Cdb().row("LOGHOST", "lh1", 1), std::nullopt);
}

// ---------------------------------------------------------------------------
// Lists for display.

TEST(GuiReadableList, Table) {
    // One blank is put behind each comma, without regard to what follows: "a, b" ends up with two
    // blanks, and a trailing comma gets one too, so "a," becomes "a, ".
    struct {
        const char *list;
        const char *shown;
    } cases[] = {
        {"a,b,c", "a, b, c"}, {"abc", "abc"}, {"", ""}, {"a, b", "a,  b"}, {",,", ", , "}, {",a", ", a"}, {"a,", "a, "},
    };
    for (const auto &c : cases) {
        std::string input = c.list;
        EXPECT_EQ(owned(get_gui_readable_list(c.list)), c.shown) << c.list;
        EXPECT_EQ(input, c.list) << "the input is not changed";
    }
    EXPECT_EQ(get_gui_readable_list(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Node names and numbers.

TEST(LocalNodeName, IsTheHostName) {
    // The buffer is zeroed and gethostname is told of one byte less, so the name is terminated
    // even if it was cut; POSIX leaves that open for a truncated name.
    char expected[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(expected, sizeof expected - 1), 0);
    char buffer[257];
    // Filled with non-zero bytes so that a missing terminator would make the comparison fail.
    // GetLocalNodeName is not told a size, so the caller has to supply a buffer large enough for
    // any host name.
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(GetLocalNodeName(buffer), 1);
    EXPECT_STREQ(buffer, expected);
    EXPECT_EQ(GetLocalNodeName(nullptr), 0);
    EXPECT_EQ(orv::cnode::local_node_name(), std::optional<std::string>(expected));
}

struct NodeIdCase {
    const char *name;
    std::string file;
    const char *hostname;
    // -1 stands for "not found"; the core test turns it into nullopt.
    int id;
};

class NodeId : public testing::TestWithParam<NodeIdCase> {};

// Opens the case's text as a configuration file and asks for the number by host name. The ASSERT
// comes first, because with a null handle GetNodeID answers -1 and the cases expecting -1 would
// pass for the wrong reason.
TEST_P(NodeId, Lookup) {
    TempTree tree;
    orv::Cdb cdb = orv::Cdb::open(tree.write("cluster.cdb", GetParam().file));
    ASSERT_TRUE(cdb);
    EXPECT_EQ(GetNodeID(cdb.get(), GetParam().hostname), GetParam().id);
}

// The number as a value: nothing where GetNodeID answers -1.
TEST_P(NodeId, CoreAnswersTheSameNumber) {
    TempTree tree;
    orv::Cdb cdb = orv::Cdb::open(tree.write("cluster.cdb", GetParam().file));
    ASSERT_TRUE(cdb);
    std::optional<int> expected;
    if (GetParam().id >= 0) expected = GetParam().id;
    EXPECT_EQ(orv::config::node_id(cdb, GetParam().hostname), expected);
}

// The count line is 24 bytes long with its newline. Cases below cut it off, by finding the newline
// or by substr(24), to put another count in front, so a change to this line has to be carried over
// to them.
const std::string kTwoNodes =
    "cluster.number.nodes: 2\ncluster.node.0.hostname: alpha\ncluster.node.1.hostname: beta\n";
// The count says 3 but number 1 has no line, so a search that stops at the first missing number
// cannot reach gamma at number 2.
const std::string kNodeOneMissing =
    "cluster.number.nodes: 3\ncluster.node.0.hostname: alpha\ncluster.node.2.hostname: gamma\n";

// The search runs from 0 up to the count and ends early at a missing number. That is why a count
// of two billion ends after number 2 is not found, and why a count of 1 hides beta. The count is
// read as far as it is numeric: "2 nodes" is 2, "many" finds nothing. CountReadAsAtoi holds two
// count lines, of which the first is used. A count too large for an int still has to find node 0.
INSTANTIATE_TEST_SUITE_P(
    Files, NodeId,
    testing::Values(
        NodeIdCase{"SecondNode", kTwoNodes, "beta", 1}, NodeIdCase{"FirstNode", kTwoNodes, "alpha", 0},
        NodeIdCase{"UnknownName", kTwoNodes, "gamma", -1}, NodeIdCase{"CaseMatters", kTwoNodes, "Beta", -1},
        NodeIdCase{"NoPrefixMatch", kTwoNodes, "bet", -1}, NodeIdCase{"EmptyName", kTwoNodes, "", -1},
        NodeIdCase{"GapStopsTheSearch", kNodeOneMissing, "gamma", -1},
        NodeIdCase{"BeforeTheGap", kNodeOneMissing, "alpha", 0},
        NodeIdCase{"NoCount", "cluster.node.0.hostname: alpha\n", "alpha", -1},
        NodeIdCase{"CountBoundsTheSearch", "cluster.number.nodes: 1\n" + kTwoNodes.substr(kTwoNodes.find('\n') + 1),
                   "beta", -1},
        NodeIdCase{"CountReadAsAtoi", "cluster.number.nodes: 2 nodes\n" + kTwoNodes, "beta", 1},
        NodeIdCase{"CountNotANumber", "cluster.number.nodes: many\ncluster.node.0.hostname: alpha\n", "alpha", -1},
        NodeIdCase{"NegativeCount", "cluster.number.nodes: -2\ncluster.node.0.hostname: alpha\n", "alpha", -1},
        NodeIdCase{"HugeCount", "cluster.number.nodes: 99999999999999\ncluster.node.0.hostname: alpha\n", "alpha", 0},
        NodeIdCase{"CountOfTwoBillion",
                   "cluster.number.nodes: 2000000000\n" + kTwoNodes.substr(kTwoNodes.find('\n') + 1), "beta", 1},
        NodeIdCase{"CountOfTwoBillionNameNotListed",
                   "cluster.number.nodes: 2000000000\n" + kTwoNodes.substr(kTwoNodes.find('\n') + 1), "gamma", -1},
        NodeIdCase{"HugeCountStopsAtTheGap", "cluster.number.nodes: 99999999999999\ncluster.node.0.hostname: alpha\n",
                   "beta", -1},
        NodeIdCase{"HostNameByReference", "cluster.number.nodes: 1\ncluster.node.0.hostname: ${me}\nme: alpha\n",
                   "alpha", 0},
        NodeIdCase{"CountByReference", "n: 2\ncluster.number.nodes: ${n}\n" + kTwoNodes.substr(24), "beta", 1}),
    [](const testing::TestParamInfo<NodeIdCase> &info) { return std::string(info.param.name); });

// The node host names read in one pass answer what a lookup of each
// number's key answers, for every number below the count: the same nodes,
// in node-number order, gaps passed over. The files hold no number of 40 or
// more, so a count of two billion answers what a count of 40 does, and one
// below 1 answers none.
std::vector<orv::NodeHost> hostnames_by_lookup(const orv::Cdb &cdb, int count) {
    std::vector<orv::NodeHost> hosts;
    for (int n = 0; n < count; ++n) {
        // A value that cannot be answered, whether its line is missing or its reference does not
        // resolve, counts as a gap: the number is left out and the loop goes on. node_id_by_lookup
        // stops at the same point instead.
        if (std::optional<std::string> name = cdb.value(orv::node_hostname_key(n))) hosts.push_back({n, *name});
    }
    return hosts;
}

// GetNodeID as it counts: every number from 0 up, stopping at a gap.
int node_id_by_lookup(const orv::Cdb &cdb, int count, const std::string &name) {
    for (int n = 0; n < count; ++n) {
        std::optional<std::string> host = cdb.value(orv::node_hostname_key(n));
        // Has to come before the comparison, both because host may hold nothing and because a gap
        // ends the search. With hosts at 0 and 2, asking for the name at 2 gives -1 even for a
        // count of 3.
        if (!host) return -1;
        if (*host == name) return n;
    }
    return -1;
}

struct HostnameFile {
    const char *name;
    std::string text;
    std::vector<orv::NodeHost> hosts;  // below 40
};

class NodeHostnames : public testing::TestWithParam<HostnameFile> {};

// Two kinds of expectation are used: the list written in the table, and the answers of single
// lookups for the same count. The second finds differences at counts that cut into the list, such
// as 3 for a file whose last host is number 7.
TEST_P(NodeHostnames, OnePassAnswersWhatEachLookupAnswers) {
    TempTree tree;
    orv::Cdb cdb = orv::Cdb::open(tree.write("cluster.cdb", GetParam().text));
    ASSERT_TRUE(cdb);
    auto same = [](const std::vector<orv::NodeHost> &a, const std::vector<orv::NodeHost> &b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto &x, const auto &y) {
                   return x.id == y.id && x.name == y.name;
               });
    };
    EXPECT_TRUE(same(orv::node_hostnames(cdb.get(), 40), GetParam().hosts));
    for (int count : {-2000000000, -1, 0, 1, 2, 3, 5, 12, 40}) {
        EXPECT_TRUE(same(orv::node_hostnames(cdb.get(), count), hostnames_by_lookup(cdb, count))) << count;
    }
    // These counts are compared with the written list, since looking up each number would take two
    // billion lookups. INT_MAX also checks the upper bound: number 2147483647 in one of the files
    // is not below the count and has to stay out.
    EXPECT_TRUE(same(orv::node_hostnames(cdb.get(), 2000000000), GetParam().hosts));
    EXPECT_TRUE(same(orv::node_hostnames(cdb.get(), INT_MAX), GetParam().hosts));
    // node_number works on the finished list, which has gaps simply left out, yet it must answer
    // as a counting search does. For the hosts 0, 2 and 7, "gamma" at 2 has to give -1 because 1
    // is missing.
    for (const char *name : {"alpha", "beta", "gamma", "delta", "far", "x", ""}) {
        for (int count : {-1, 0, 2, 3, 40}) {
            std::vector<orv::NodeHost> hosts = orv::node_hostnames(cdb.get(), count);
            EXPECT_EQ(orv::node_number(hosts, name), node_id_by_lookup(cdb, count, name)) << name << " " << count;
        }
        EXPECT_EQ(orv::node_number(orv::node_hostnames(cdb.get(), 2000000000), name), node_id_by_lookup(cdb, 40, name))
            << name;
    }
}

// A line counts if its key is spelled as a lookup would spell it, so "01" and "+2" are no numbers.
// In "References", node 0 goes through a and b to alpha and node 4 through node 0, while a missing
// target, a loop and the undefined "late" leave gaps. Behind a bad line nothing is found, not even
// the target of a reference standing before it. The text with a NUL is given its length, 66,
// because the string would otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, NodeHostnames,
    testing::Values(
        HostnameFile{"InOrder", kTwoNodes, {{0, "alpha"}, {1, "beta"}}},
        HostnameFile{"OutOfOrderWithAGap",
                     "cluster.node.7.hostname: far\ncluster.node.2.hostname: gamma\ncluster.node.0.hostname: alpha\n",
                     {{0, "alpha"}, {2, "gamma"}, {7, "far"}}},
        HostnameFile{"FirstLineOfAKeyWins",
                     "cluster.node.1.hostname: beta\ncluster.node.1.hostname: delta\ncluster.node.0.hostname: alpha\n",
                     {{0, "alpha"}, {1, "beta"}}},
        HostnameFile{"OnlyTheWrittenFormOfANumber",
                     "cluster.node.01.hostname: x\ncluster.node.+2.hostname: x\ncluster.node.-1.hostname: x\n"
                     "cluster.node.3.hostnamex: x\ncluster.node.3.hostname.x: x\nxcluster.node.3.hostname: x\n"
                     "cluster.node..hostname: x\ncluster.node.99999999999.hostname: x\n"
                     "cluster.node.2147483647.hostname: x\ncluster.node.0.hostname: alpha\n",
                     {{0, "alpha"}}},
        HostnameFile{"BlanksCommentsAndSpacing",
                     "# cluster.node.0.hostname: x\n\n   cluster.node.0.hostname   :   alpha  \n"
                     "\tcluster.node.1.hostname\t:beta\n",
                     {{0, "alpha"}, {1, "beta"}}},
        HostnameFile{"References",
                     "cluster.node.0.hostname: ${a}\na: ${b}\nb: alpha\ncluster.node.1.hostname: ${missing}\n"
                     "cluster.node.2.hostname: ${loop}\nloop: ${loop}\ncluster.node.3.hostname: ${late}\n"
                     "cluster.node.4.hostname: ${cluster.node.0.hostname}\n",
                     {{0, "alpha"}, {4, "alpha"}}},
        HostnameFile{"ALineWithoutAColonEndsEveryLookupBehindIt",
                     "cluster.node.0.hostname: alpha\ncluster.node.3.hostname: ${late}\ngarbage\n"
                     "cluster.node.1.hostname: beta\nlate: delta\n",
                     {{0, "alpha"}}},
        HostnameFile{
            "AnOverlongLineEndsEveryLookupBehindIt",
            "cluster.node.0.hostname: alpha\nlong: " + std::string(3000, 'v') + "\ncluster.node.1.hostname: beta\n",
            {{0, "alpha"}}},
        HostnameFile{"ATextAfterANulIsNotRead",
                     std::string("cluster.node.0.hostname: alpha\0beta\ncluster.node.1.hostname: beta\n", 66),
                     {{0, "alpha"}, {1, "beta"}}},
        HostnameFile{"NoHostNames", "cluster.number.nodes: 2000000000\ncmm.nodes: 2000000000\n", {}},
        HostnameFile{"EmptyFile", "", {}}),
    [](const testing::TestParamInfo<HostnameFile> &info) { return std::string(info.param.name); });

// The one-pass scan gives every entry in file order, values as written,
// stops at a line that does not parse, and leaves the position where it was.
TEST(CdbScan, EntriesInOrderUpToABadLineAndThePositionKept) {
    TempTree tree;
    orv::Cdb cdb = orv::Cdb::open(tree.write("cluster.cdb", "k: 1\n# c\na: ${k}\n  b :  two words \nbad line\nk: 2\n"));
    ASSERT_TRUE(cdb);
    char *v = nullptr;
    // Puts the position just behind the first "k", so that the lookup after the scan can show
    // whether the scan moved it.
    ASSERT_EQ(cdbmatch(cdb.get(), "k", &v), CDB_OK);
    std::free(v);
    std::vector<std::string> seen;
    EXPECT_EQ(orv::cdb::scan(cdb.get(),
                             [&](std::string_view key, const char *value) {
                                 seen.push_back(std::string(key) + "=" + value);
                                 return true;
                             }),
              CDB_SYNTAX);
    EXPECT_EQ(seen, (std::vector<std::string>{"k=1", "a=${k}", "b=two words"}));
    // The next lookup goes on from the first "k", past the bad line.
    EXPECT_EQ(cdbnmatch(cdb.get(), "k", &v), CDB_SYNTAX);
    seen.clear();
    // The reader returns false at its second entry, which ends the scan before the bad line.
    // Stopping on request counts as success, hence CDB_OK here and CDB_SYNTAX above.
    EXPECT_EQ(orv::cdb::scan(cdb.get(),
                             [&](std::string_view key, const char *) {
                                 seen.emplace_back(key);
                                 return seen.size() < 2;
                             }),
              CDB_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"k", "a"}));
    EXPECT_EQ(orv::cdb::scan(nullptr, [](std::string_view, const char *) { return true; }), CDB_BADHANDLE);
}

TEST(NodeIdArguments, NullHandleOrNameGivesMinusOne) {
    TempTree tree;
    orv::Cdb cdb = orv::Cdb::open(tree.write("cluster.cdb", kTwoNodes));
    // Null arguments give the same -1 as an unknown name, so a caller cannot tell the two apart by
    // the result.
    EXPECT_EQ(GetNodeID(nullptr, "alpha"), -1);
    EXPECT_EQ(GetNodeID(cdb.get(), nullptr), -1);
}

// ---------------------------------------------------------------------------
// The orv::Cdb owner and its helpers.

TEST(CdbOwner, NodeHostnameKeys) {
    EXPECT_EQ(orv::node_hostname_key(0), "cluster.node.0.hostname");
    EXPECT_EQ(orv::node_hostname_key(12), "cluster.node.12.hostname");
    // The key is formed for negative numbers too, without a check; INT_MIN is the longest an int
    // can be in decimal, with 11 characters.
    EXPECT_EQ(orv::node_hostname_key(-1), "cluster.node.-1.hostname");
    EXPECT_EQ(orv::node_hostname_key(INT_MIN), "cluster.node.-2147483648.hostname");
}

TEST(CdbOwner, ValueAndEach) {
    TempTree tree;
    orv::Cdb cdb = orv::Cdb::open(tree.write("a.cdb", "k: 1\nx: ${k}\nk: 2\nbad\nk: 3\n"));
    ASSERT_TRUE(cdb);
    // value() gives the first row of the key and resolves references: "x" holds ${k} and comes
    // back as the first k, "1".
    EXPECT_EQ(cdb.value("k"), "1");
    EXPECT_EQ(cdb.value("x"), "1");
    EXPECT_EQ(cdb.value("missing"), std::nullopt);

    // Every row of the key until the reader stops: here at the bad line.
    std::vector<std::string> seen;
    // A reader that returns nothing is called for each row found. The third k lies behind the line
    // "bad" and is not reached, and the scan ends there without reporting an error to the caller.
    cdb.each("k", [&](std::string_view v) { seen.emplace_back(v); });
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));

    seen.clear();
    // A reader may return a bool instead; false ends the scan after the current row, so the second
    // k is not delivered.
    cdb.each("k", [&](std::string_view v) {
        seen.emplace_back(v);
        return false;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1"})) << "false stops the scan";

    seen.clear();
    cdb.each("none", [&](std::string_view v) { seen.emplace_back(v); });
    EXPECT_TRUE(seen.empty());
}

TEST(CdbOwner, EmptyOwnerAnswersNothing) {
    orv::Cdb none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(none.value("k"), std::nullopt);
    int calls = 0;
    none.each("k", [&](std::string_view) { ++calls; });
    EXPECT_EQ(calls, 0);
    // A failed open gives an empty owner rather than an exception, so callers test the owner
    // before relying on it.
    EXPECT_FALSE(orv::Cdb::open("/nonexistent/a.cdb"));
}

TEST(CdbOwner, MovesTransferTheHandle) {
    TempTree tree;
    std::string a = tree.write("a.cdb", "k: a\n");
    std::string b = tree.write("b.cdb", "k: b\n");
    orv::Cdb one = orv::Cdb::open(a);
    cdb_handle_t *raw = one.get();
    orv::Cdb two(std::move(one));
    // The source of a move has to be left empty; otherwise both owners would close the same handle
    // at the end of the test.
    EXPECT_FALSE(one);
    EXPECT_EQ(two.get(), raw);
    EXPECT_EQ(two.value("k"), "a");
    // Read before the assignment, because raw points to a handle that the assignment closes.
    int fd = raw->fd;
    // b.cdb is opened while the old handle still holds its descriptor, so the new file gets
    // another number. fcntl on the old one therefore fails once it has been closed, instead of
    // finding the new file under the same number.
    two = orv::Cdb::open(b);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "assignment closed the handle it replaced";
    EXPECT_EQ(two.value("k"), "b");
}

TEST_F(ClusterRoot, CcdDatabaseUnderTheRoot) {
    write_fixed(orv::paths::kCcdDatabase, "LOGHOST:lh1:alpha\n");
    // ccd() finds the database through the root variable set by the fixture, and the row comes
    // back with its key removed.
    EXPECT_EQ(orv::Cdb::ccd().row("LOGHOST", "lh1", 1), "lh1:alpha");
}

}  // namespace
