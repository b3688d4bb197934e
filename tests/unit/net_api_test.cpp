// The exported helpers of the network and SCI providers (buffers, bad
// arguments, limits) and the providers' handling of answers and names that
// do not fit, on small fixture roots.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "orvadm/cdb.h"
#include "orvadm/network.h"
#include "orvadm/providers.h"
#include "orvadm/records.h"
#include "temp_tree.hpp"

namespace {

using orv::test::TempTree;

// The node name as uname reports it. Tests put it in front of group names and into the cluster
// configuration so that the providers take the node for this one and use the commands of the
// fixture root.
std::string local_name() {
    struct utsname u;
    uname(&u);
    return u.nodename;
}

// A fixture root in ORVADM_ROOT for the test's duration.
class NetRoot : public ::testing::Test {
protected:
    // Points ORVADM_ROOT at the fresh tree before the test body runs. The old value is copied into
    // a string first, because the pointer getenv gives may no longer hold after setenv.
    void SetUp() override {
        const char *old = std::getenv("ORVADM_ROOT");
        if (old) saved_ = old;
        setenv("ORVADM_ROOT", tree_.root().c_str(), 1);
    }
    // Puts the variable back as it was. A variable that was not set is removed again rather than
    // set to an empty string, which is why saved_ is optional.
    void TearDown() override {
        if (saved_)
            setenv("ORVADM_ROOT", saved_->c_str(), 1);
        else
            unsetenv("ORVADM_ROOT");
    }
    // Writes an executable shell script at a fixed path under the root.
    void script(const std::string &fixed_path, const std::string &body) {
        // The fixed path is absolute, and the tree wants it relative to its root: "/opt/x" is
        // written as "opt/x".
        std::string p = tree_.write(fixed_path.substr(1), "#!/bin/sh\n" + body);
        // Without the execute bit the providers treat the command as absent, as
        // InterconnectStatusNeedsAnExecutableCommand shows.
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    }
    // A cluster "c" whose configuration file holds the lines given.
    void cluster(const std::string &cdb) {
        // The two files belong together: this one names the default cluster "c", and the
        // configuration is then found as c.cdb. A changed name has to change in both.
        tree_.write("etc/opt/QTRXcluster/conf/default_clustername", "c\n");
        tree_.write("etc/opt/QTRXcluster/conf/c.cdb", cdb);
    }

    TempTree tree_;
    std::optional<std::string> saved_;
};

// The name is split at its first dot, so "node1.a.b" gives "node1" and "a.b", and a dot at the end
// gives an empty interface. A name with no dot, an empty name and a null name return 0.
TEST(NetApi, SplitResourceNameFillsBothBuffersOrNeither) {
    struct Case {
        const char *name;
        int ok;
        const char *node, *iface;
    };
    const Case cases[] = {
        {"node1.scid0", 1, "node1", "scid0"},
        {"node1.a.b", 1, "node1", "a.b"},
        {"node1.", 1, "node1", ""},
        {"node1", 0, "", ""},
        {"", 0, "", ""},
        {nullptr, 0, "", ""},
    };
    for (const Case &c : cases) {
        // Both buffers are new and empty for each case, so that a refused name cannot pass on what
        // an earlier case left behind.
        char node[ORVADM_NAME_BUFFER] = "";
        char iface[ORVADM_NAME_BUFFER] = "";
        EXPECT_EQ(SplitResourceName(c.name, node, iface), c.ok) << (c.name ? c.name : "null");
        EXPECT_STREQ(node, c.node);
        EXPECT_STREQ(iface, c.iface);
    }
    char node[ORVADM_NAME_BUFFER] = "untouched";
    char iface[ORVADM_NAME_BUFFER] = "untouched";
    // The name has 1020 + 6 = 1026 bytes. The buffers start with a text of their own to show that
    // a refused name writes to neither.
    std::string long_name = std::string(1020, 'n') + ".scid0";  // does not fit the work buffer
    EXPECT_EQ(SplitResourceName(long_name.c_str(), node, iface), 0);
    EXPECT_STREQ(node, "untouched");
    EXPECT_EQ(SplitResourceName("a.b", nullptr, iface), 0);
}

// The whole name must match, so "00" is refused although it reads as zero, and a null name gives
// 0.
TEST(NetApi, ValidSciSwitchNames) {
    const std::pair<const char *, int> cases[] = {{"0", 1}, {"1", 1}, {"2", 0}, {"", 0}, {"00", 0}, {nullptr, 0}};
    for (auto [name, ok] : cases) EXPECT_EQ(ValidSCISwitchName(name), ok) << (name ? name : "null");
}

// The id counts the node's own if.N keys from 0. Node beta has if.0 and if.2 but no if.1, so the
// search stops at 1 and hme3 is not found, even though the file states three nets. An interface of
// another node, as hme1 is for alpha, gives -1 as well.
TEST_F(NetRoot, InterconnectIdIsThePositionAmongTheNodesInterfaces) {
    std::string path = tree_.write("x.cdb",
                                   "cluster.number.nodes: 2\n"
                                   "cluster.number.nets: 3\n"
                                   "cluster.node.0.hostname: alpha\ncluster.node.1.hostname: beta\n"
                                   "cluster.node.0.if.0: scid0\ncluster.node.0.if.1: scid1\n"
                                   "cluster.node.1.if.0: hme1\ncluster.node.1.if.2: hme3\n");
    cdb_handle_t *h = cdbopen(path.c_str());
    ASSERT_NE(h, nullptr);
    struct Case {
        const char *node, *iface;
        int id;
    };
    const Case cases[] = {
        {"alpha", "scid0", 0}, {"alpha", "scid1", 1},   {"beta", "hme1", 0},
        {"beta", "hme3", -1},  // a missing key ends the search
        {"alpha", "hme1", -1}, {"alpha", "nosuch", -1}, {"gamma", "scid0", -1},
    };
    for (const Case &c : cases) EXPECT_EQ(GetInterconnectID(h, c.node, c.iface), c.id) << c.node << "." << c.iface;
    EXPECT_EQ(GetInterconnectID(h, nullptr, "scid0"), -1);
    EXPECT_EQ(GetInterconnectID(nullptr, "alpha", "scid0"), -1);
    cdbclose(h);
}

// The script reports interconnect0 twice, down and then up, and the later line wins. Its text is
// kept with the leading blank and the newline.
TEST_F(NetRoot, InterconnectStatusOfThisNodeKeepsTheLastLineAndFortyNineBytes) {
    script("/opt/QTRXcluster/bin/membview",
           "echo 'membership: 0'\n"
           "echo 'interconnect0: down'\n"
           "echo 'interconnect0: up'\n"
           "echo 'interconnect1:" +
               std::string(60, 'x') + "'\n");
    char status[ORVADM_IC_STATUS_BUFFER] = "";
    std::string me = local_name();
    ASSERT_EQ(GetInterconnectStatus(me.c_str(), 0, status), 1);
    EXPECT_STREQ(status, " up\n");
    ASSERT_EQ(GetInterconnectStatus(me.c_str(), 1, status), 1);
    // The 60 bytes after the colon are cut to 49, which takes the newline away too.
    EXPECT_EQ(std::string(status), std::string(49, 'x'));
    // The report has no line for interconnect 2. That, a negative number and a null argument
    // return 0.
    EXPECT_EQ(GetInterconnectStatus(me.c_str(), 2, status), 0);
    EXPECT_EQ(GetInterconnectStatus(me.c_str(), -1, status), 0);
    EXPECT_EQ(GetInterconnectStatus(nullptr, 0, status), 0);
    EXPECT_EQ(GetInterconnectStatus(me.c_str(), 0, nullptr), 0);
}

// The first call finds no command, the second a file that would print a good line but has no
// execute bit. Both return 0, and the buffer still holds its text after the two calls.
TEST_F(NetRoot, InterconnectStatusNeedsAnExecutableCommand) {
    char status[ORVADM_IC_STATUS_BUFFER] = "kept";
    std::string me = local_name();
    EXPECT_EQ(GetInterconnectStatus(me.c_str(), 0, status), 0);
    tree_.write("opt/QTRXcluster/bin/membview", "#!/bin/sh\necho 'interconnect0: up'\n");  // not executable
    EXPECT_EQ(GetInterconnectStatus(me.c_str(), 0, status), 0);
    EXPECT_STREQ(status, "kept");
}

// With no linkscan under the root the queries return 0 and leave the caller's buffer and record as
// they were. The property list differs: it succeeds and shows the unknown host as an empty value.
TEST_F(NetRoot, PortQueriesWithoutTheStatusCommand) {
    char host[ORVADM_NAME_BUFFER] = "kept";
    EXPECT_EQ(GetPortInfo(0, 1, host), 0);
    EXPECT_STREQ(host, "kept");
    EXPECT_EQ(GetPortInfo(0, 1, nullptr), 0);
    EXPECT_EQ(GetPortStatus(0, 1, nullptr), 0);
    orvadm_state_t state{ORVADM_STATE_UNKNOWN, nullptr};
    EXPECT_EQ(GetPortStatus(0, 1, &state), 0);  // no configuration
    EXPECT_EQ(state.code, ORVADM_STATE_UNKNOWN);
    // The property is still answered, with an empty host.
    orvadm_prop_t **props = nullptr;
    ASSERT_EQ(orvadm_get_endpoint_props(ORVADM_TYPE_ENDPOINT, "0.1", &props), 1);
    ASSERT_EQ(orvadm_get_props_count(props), 1);
    EXPECT_EQ(props[0]->id, ORVADM_PROP_PORT_HOST);
    EXPECT_STREQ(props[0]->value, "");
    orvadm_free_props(&props);
}

TEST_F(NetRoot, PortInfoKeepsTheHostThatTheReportsLineHolds) {
    // Report lines are read as 1024-byte buffers hold them: the host is what
    // the first 1023 bytes of its line give, and always fits the buffer.
    std::string long_host(2000, 'h');
    // The call with -l prints nothing, so only the other call gives the report. The switch header
    // has to come before the port line, since a port line counts only within its switch's section.
    script("/opt/QTRXvlk/bin/linkscan",
           "if [ \"$1\" = -l ]; then exit 0; fi\n"
           "echo 'vlk: Switch_id# 0: ports 8;'\n"
           "echo 'vlk: port_id# 1: host_name = " +
               long_host + "; state active'\n");
    char host[ORVADM_NAME_BUFFER] = "";
    ASSERT_EQ(GetPortInfo(0, 1, host), 1);
    const std::string prefix = "vlk: port_id# 1: host_name = ";
    // The prefix is 29 bytes long, so 1023 - 29 = 994 bytes of the host remain. The "; state
    // active" after it lies beyond the cut and is never seen.
    EXPECT_EQ(std::string(host), long_host.substr(0, 1023 - prefix.size()));
}

// A return of 1 says that the query was answered, not that the link is up. For port 1.2, which is
// down, the record keeps its code and text; for port 0.2 both are replaced.
TEST_F(NetRoot, PortStatusSetsTheRecordOnlyWhenALinkIsUp) {
    std::string me = local_name();
    cluster("cmm.nodes: 1\ncluster.node.0.hostname: " + me + "\n");
    script("/opt/QTRXvlk/bin/linkscan",
           "echo 'sci #0; id 0; ok; switch_id# 0; port_id# 2; mode 1; Link Status - UP'\n"
           "echo 'sci #1; id 1; ok; switch_id# 1; port_id# 2; mode 1; Link Status - DOWN'\n");
    // The text comes from strdup because the record's text must be heap memory: the test ends by
    // passing whatever text the record then holds to free.
    orvadm_state_t state{ORVADM_STATE_UNKNOWN, strdup("SCI port status unknown")};
    ASSERT_EQ(GetPortStatus(1, 2, &state), 1);
    EXPECT_EQ(state.code, ORVADM_STATE_UNKNOWN);
    EXPECT_STREQ(state.text, "SCI port status unknown");
    ASSERT_EQ(GetPortStatus(0, 2, &state), 1);
    EXPECT_EQ(state.code, ORVADM_STATE_UP);
    EXPECT_STREQ(state.text, "SCI port operational");
    std::free(state.text);
}

TEST_F(NetRoot, TheTailOfALongVlkConfigLineIsNotAPortLine) {
    // 1023 bytes of one line, then text that would read as a port of switch 0.
    std::string line = "a b c d e 1 4 " + std::string(1023 - 14, 'x') + " a b c d e 0 9\n";
    tree_.write("etc/vlk.config", line + "a b c d e 0 5\n");
    orvadm_rsrc_t **children = nullptr;
    // Switch 0 has just the port of the second line. Switch 1, asked below, still gets port 4,
    // because the start of the overlong line counts.
    ASSERT_EQ(orvadm_get_transport_children(ORVADM_TYPE_TRANSPORT, "0", &children), 1);
    ASSERT_EQ(orvadm_get_rsrcs_count(children), 1);
    EXPECT_STREQ(children[0]->name, "0.5");
    orvadm_free_rsrcs(&children);
    ASSERT_EQ(orvadm_get_transport_children(ORVADM_TYPE_TRANSPORT, "1", &children), 1);
    ASSERT_EQ(orvadm_get_rsrcs_count(children), 1);
    EXPECT_STREQ(children[0]->name, "1.4");
    orvadm_free_rsrcs(&children);
}

TEST_F(NetRoot, NamesTooLongForTheWorkBufferFailWithoutRunningAnything) {
    // A command that would leave a mark if anything ran.
    std::string mark = tree_.path("ran");
    // The rsh commands are included so that an attempt to ask another node would leave the mark as
    // well.
    for (const char *cmd : {"/opt/QTRXafg/bin/afgstat", "/opt/QTRXcluster/bin/membview", "/usr/bin/rsh", "/bin/rsh"})
        script(cmd, "touch '" + mark + "'\n");
    std::string me = local_name();
    // The group part alone has 1100 bytes, more than the 1023 that a name may have, whatever the
    // length of the node name.
    std::string group = me + "." + std::string(1100, 'g');
    std::string adapter = group + ".net0";
    orvadm_state_t *state = nullptr;
    orvadm_prop_t **props = nullptr;
    orvadm_rsrc_t **list = nullptr;
    EXPECT_EQ(orvadm_get_public_nc_state(ORVADM_TYPE_PUBLIC_NC, group.c_str(), &state), 0);
    EXPECT_EQ(orvadm_get_public_nc_props(ORVADM_TYPE_PUBLIC_NC, group.c_str(), &props), 0);
    EXPECT_EQ(orvadm_get_public_nc_children(ORVADM_TYPE_PUBLIC_NC, group.c_str(), &list), 0);
    EXPECT_EQ(orvadm_get_pnc_adapter_state(ORVADM_TYPE_PNC_ADAPTER, adapter.c_str(), &state), 0);
    EXPECT_EQ(orvadm_get_private_nc_state(ORVADM_TYPE_PRIVATE_NC, group.c_str(), &state), 0);
    EXPECT_EQ(orvadm_get_srvc_replica_state(ORVADM_TYPE_SRVC_REPLICA, group.c_str(), &state), 0);
    EXPECT_FALSE(std::filesystem::exists(mark));
    EXPECT_EQ(state, nullptr);
}

TEST(NetProviders, NullArgumentsAreRefused) {
    EXPECT_EQ(orvadm_get_public_nc_state(ORVADM_TYPE_PUBLIC_NC, nullptr, nullptr), 0);
    EXPECT_EQ(orvadm_get_pnc_adapter_state(ORVADM_TYPE_PNC_ADAPTER, nullptr, nullptr), 0);
    EXPECT_EQ(orvadm_get_private_nc_props(ORVADM_TYPE_PRIVATE_NC, nullptr, nullptr), 0);
    EXPECT_EQ(orvadm_get_endpoint_state(ORVADM_TYPE_ENDPOINT, nullptr, nullptr), 0);
    EXPECT_EQ(orvadm_get_transport_state(ORVADM_TYPE_TRANSPORT, nullptr, nullptr), 0);
    EXPECT_EQ(orvadm_get_srvc_replica_state(ORVADM_TYPE_SRVC_REPLICA, nullptr, nullptr), 0);
    EXPECT_EQ(orvadm_get_cvm_children(ORVADM_TYPE_CVM, "CVM", nullptr), 0);
    EXPECT_EQ(orvadm_get_parallel_svc_children(ORVADM_TYPE_PARALLEL_SVC, "OPS", nullptr), 0);
    EXPECT_EQ(orvadm_get_cvm_child_types(ORVADM_TYPE_CVM, "CVM", nullptr, nullptr), 0);
    EXPECT_EQ(orvadm_is_cvm_child(ORVADM_TYPE_CVM, "CVM", ORVADM_TYPE_CVM_ACCESS, "a.CVM", nullptr), 0);
    // A pointer that is not null and is never followed. It shows that the refused call sets the
    // label to null instead of leaving it alone.
    char *label = reinterpret_cast<char *>(1);
    EXPECT_EQ(orvadm_is_public_nc_child(ORVADM_TYPE_PUBLIC_NC, "n.g", ORVADM_TYPE_PNC_ADAPTER, nullptr, &label), 0);
    EXPECT_EQ(label, nullptr);
}

// Each function fills a count and an array. A type without children still returns 1, with a count
// of 0, so the return value alone does not tell whether there are children.
TEST(NetProviders, ChildTypesOfEachType) {
    struct Case {
        orvadm_child_types_fn fn;
        std::vector<int> types;
    };
    const Case cases[] = {
        {orvadm_get_parallel_svc_child_types, {ORVADM_TYPE_DS_INSTANCE}},
        {orvadm_get_srvc_replica_child_types, {}},
        {orvadm_get_cvm_child_types, {ORVADM_TYPE_CVM_ACCESS}},
        {orvadm_get_cvm_access_child_types, {}},
        {orvadm_get_public_nc_child_types, {ORVADM_TYPE_PNC_ADAPTER}},
        {orvadm_get_pnc_adapter_child_types, {}},
        {orvadm_get_private_nc_child_types, {}},
        {orvadm_get_transport_child_types, {ORVADM_TYPE_ENDPOINT}},
        {orvadm_get_endpoint_child_types, {}},
    };
    for (const Case &c : cases) {
        // The count starts at -1, which no answer gives, so a function that forgot to set it could
        // not pass for one with an empty list.
        int count = -1;
        int types[ORVADM_TYPE_SLOTS] = {};
        // The type 0 and the name "x" fit none of the providers: the answer depends on the
        // function alone.
        ASSERT_EQ(c.fn(0, "x", &count, types), 1);
        EXPECT_EQ(std::vector<int>(types, types + count), c.types);
    }
}

}  // namespace
