package com.quoin.orv.test;

import static com.quoin.orv.test.NetSim.FAILED;
import static com.quoin.orv.test.NetSim.NOTHING;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Adapter failover groups (type 11) and their adapters (type 16) through the
 * bridge: the monitor's group report on this node for members, the
 * monitor's configuration file of each node through the remote shell.
 */
class PublicNetworkTest {
    static final int GROUP = 11;
    static final int ADAPTER = 16;
    static final String HOSTILE = "g;touch${IFS}PWNED";

    // This node's groups, one per kind of group report; a member and a
    // node that is not a member.
    static final String SHAPE = """
        {"nodes": [
          {"name": "@local",
           "afg": ["ok", "doubt", "down", "netdown", "other", "blank", "failing", "silent", "short", "grp.x",
                   "g;touch${IFS}PWNED"],
           "afg_adapters": {"doubt": ["net0", ""], "grp.x": ["net0", "net1"]},
           "afg_report": {"doubt": {"status": "DOUBT"}, "down": {"status": "DOWN"},
                          "netdown": {"status": "NETWORK DOWN"}, "other": {"status": "WEIRD"},
                          "blank": {"lines": ["", "x", "hme0"]}, "failing": {"status": "OK", "rc": 2},
                          "silent": {"lines": []}, "short": {"lines": ["OK", "two"]},
                          "grp.x": {"active": "net1"}}},
          {"name": "alpha", "afg": ["nafo0"], "afgconfig": ["nafo9 a b", "nafo0 qfe1 hme1", "nafo0 other"],
           "afg_report": {"nafo0": {"active": "hme1"}}},
          {"name": "gamma", "member": false, "afg": ["nafo0"]}
        ]}""";

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape(SHAPE);

    static Stream<Arguments> groupStates() {
        return Stream.of(
            Arguments.of("@local.ok", List.of("=1", "setState(1|OK)")),
            Arguments.of("@local.doubt", List.of("=1", "setState(5|DOUBT)")),
            Arguments.of("@local.down", List.of("=1", "setState(3|DOWN)")),
            Arguments.of("@local.netdown", List.of("=1", "setState(3|NETWORK DOWN)")),
            Arguments.of("@local.other", List.of("=1", "setState(6|NOT MONITORING)")),
            Arguments.of("@local.blank", List.of("=1", "setState(6|NOT MONITORING)")),
            Arguments.of("@local.failing", FAILED),          // exit status 2
            Arguments.of("@local.silent", FAILED),           // no first line
            Arguments.of("@local.short", List.of("=1", "setState(1|OK)")),
            Arguments.of("alpha.nafo0", List.of("=1", "setState(1|OK)")),
            Arguments.of("gamma.nafo0", List.of("=1", "setState(6|NOT MONITORING)")),
            Arguments.of("@local", FAILED),                  // no '.'
            Arguments.of("nosuch.nafo0", FAILED));           // not a configured node
    }

    @ParameterizedTest
    @MethodSource("groupStates")
    void groupState(String name, List<String> expected) {
        assertEquals(expected, NetSim.state(GROUP, sim.name(name)));
    }

    static Stream<Arguments> groupProperties() {
        return Stream.of(
            Arguments.of("@local.ok", List.of("=1", "setProperty(14|hme0)")),
            Arguments.of("@local.grp.x", List.of("=1", "setProperty(14|net1)")),
            Arguments.of("@local.blank", List.of("=1", "setProperty(14|hme0)")),
            Arguments.of("@local.failing", List.of("=1", "setProperty(14|hme0)")),  // exit status not looked at
            Arguments.of("@local.short", FAILED),             // two lines
            Arguments.of("@local.silent", FAILED),
            Arguments.of("alpha.nafo0", List.of("=1", "setProperty(14|hme1)")),
            Arguments.of("gamma.nafo0", List.of("=1", "setProperty(14|)")),
            Arguments.of("@local", FAILED));
    }

    @ParameterizedTest
    @MethodSource("groupProperties")
    void groupActiveAdapter(String name, List<String> expected) {
        assertEquals(expected, NetSim.props(GROUP, sim.name(name)));
    }

    @Test
    void theMonitorIsAskedOnThisNodeAboutAMemberAndNeverAboutANonMember() {
        NetSim.state(GROUP, "alpha.nafo0");
        NetSim.props(GROUP, "alpha.nafo0");
        List<SimCluster.Call> asked = sim.runs().stream().filter(r -> r.cmd().equals("afgstat")).toList();
        assertEquals(2, asked.size());
        for (SimCluster.Call r : asked) {
            assertEquals(sim.local, r.node());
            assertEquals(List.of("-sh", "alpha", "-c", "nafo0"), r.argv());
        }
        assertEquals(List.of(), sim.remoteHosts());

        sim.clearLog();
        NetSim.state(GROUP, "gamma.nafo0");
        NetSim.props(GROUP, "gamma.nafo0");
        NetSim.state(ADAPTER, "gamma.nafo0.hme0");
        assertTrue(sim.runs().stream().noneMatch(r -> r.cmd().equals("afgstat") || r.cmd().equals("rsh")),
                   sim.runs().toString());
    }

    @Test
    void aHostileGroupNameIsOneArgumentAndRunsNothing() {
        assertEquals(List.of("=1", "setState(1|OK)"), NetSim.state(GROUP, sim.name("@local." + HOSTILE)));
        List<SimCluster.Call> asked = sim.runs().stream().filter(r -> r.cmd().equals("afgstat")).toList();
        assertEquals(List.of(List.of("-sh", sim.local, "-c", HOSTILE)), asked.stream().map(SimCluster.Call::argv).toList());
        assertFalse(Files.exists(Path.of("PWNED")));
        assertFalse(Files.exists(sim.cluster.root().resolve("PWNED")));
    }

    static Stream<Arguments> groupChildren() {
        return Stream.of(
            Arguments.of("@local.ok", List.of("=1", "createChildResource(16|@local.ok.hme0|hme0)",
                                               "createChildResource(16|@local.ok.qfe0|qfe0)")),
            // A line that ends in a space gives a last adapter without a name.
            Arguments.of("@local.doubt", List.of("=1", "createChildResource(16|@local.doubt.net0|net0)",
                                                  "createChildResource(16|@local.doubt.|)")),
            // The first line of the group decides; other groups' lines play no part.
            Arguments.of("alpha.nafo0", List.of("=1", "createChildResource(16|alpha.nafo0.qfe1|qfe1)",
                                                 "createChildResource(16|alpha.nafo0.hme1|hme1)")),
            Arguments.of("alpha.nafo5", NOTHING),
            // Read through the remote shell for every node, as for the others.
            Arguments.of("gamma.nafo0", List.of("=1", "createChildResource(16|gamma.nafo0.hme0|hme0)",
                                                 "createChildResource(16|gamma.nafo0.qfe0|qfe0)")),
            Arguments.of("@local", FAILED),
            Arguments.of("nosuch.nafo0", FAILED));
    }

    @ParameterizedTest
    @MethodSource("groupChildren")
    void groupAdapters(String name, List<String> expected) {
        List<String> want = new ArrayList<>();
        for (String e : expected) want.add(sim.name(e));
        assertEquals(want, NetSim.children(GROUP, sim.name(name)));
    }

    @Test
    void adaptersAreReadFromTheNodesOwnFileThroughTheRemoteShellOnItsHaHost() {
        NetSim.children(GROUP, "alpha.nafo0");
        NetSim.children(GROUP, sim.name("@local.ok"));
        List<SimCluster.Call> shells = sim.runs().stream().filter(r -> r.cmd().equals("rsh")).toList();
        assertEquals(List.of("alpha-priv", sim.local + "-priv"), shells.stream().map(r -> r.argv().get(0)).toList());
        for (SimCluster.Call r : shells) {
            assertEquals(2, r.argv().size());
            assertEquals("cat '" + sim.cluster.root().resolve("etc/afgconfig") + "'", r.argv().get(1));
        }
    }

    @Test
    void groupChildTypesRelationsAndChildren() {
        assertEquals(List.of("=1", "addToFactoryTable(1|[16])"), NetSim.childTypes(GROUP, "alpha.nafo0"));
        assertEquals(List.of(NOTHING, NOTHING, NOTHING), NetSim.relations(GROUP, "alpha.nafo0"));
        assertEquals(List.of("=1", "createChildResource(16|alpha.nafo0.hme1|nafo0.hme1)"),
                     NetSim.isChild(GROUP, "alpha.nafo0", ADAPTER, "alpha.nafo0.hme1"));
        assertEquals(FAILED, NetSim.isChild(GROUP, "alpha.nafo0", ADAPTER, "hme1"));
        assertEquals(FAILED, NetSim.isChild(GROUP, "alpha.nafo0", 5, "alpha.nafo0.hme1"));
    }

    static Stream<Arguments> adapterStates() {
        return Stream.of(
            Arguments.of("@local.ok.hme0", List.of("=1", "setState(1|active)")),
            Arguments.of("@local.ok.qfe0", List.of("=1", "setState(6|Unknown)")),
            // The group keeps its dot; the adapter is after the last one.
            Arguments.of("@local.grp.x.net1", List.of("=1", "setState(1|active)")),
            Arguments.of("@local.grp.x.net0", List.of("=1", "setState(6|Unknown)")),
            Arguments.of("alpha.nafo0.hme1", List.of("=1", "setState(1|active)")),
            Arguments.of("gamma.nafo0.hme0", List.of("=1", "setState(6|Unknown)")),
            Arguments.of("@local.failing.hme0", FAILED),     // exit status 2
            Arguments.of("@local.short.x", FAILED),          // two lines
            Arguments.of("@local.silent.x", FAILED),
            Arguments.of("@local.ok", FAILED),               // a single '.'
            Arguments.of("nosuch.nafo0.hme0", FAILED));
    }

    @ParameterizedTest
    @MethodSource("adapterStates")
    void adapterState(String name, List<String> expected) {
        assertEquals(expected, NetSim.state(ADAPTER, sim.name(name)));
    }

    @Test
    void anAdapterHasNothingElseToReport() {
        String name = sim.name("@local.ok.hme0");
        assertEquals(NOTHING, NetSim.props(ADAPTER, name));
        assertEquals(FAILED, NetSim.childTypes(ADAPTER, name));  // no child types: no callback
        assertEquals(NOTHING, NetSim.children(ADAPTER, name));
        assertEquals(List.of(NOTHING, NOTHING, NOTHING), NetSim.relations(ADAPTER, name));
        assertEquals(FAILED, NetSim.isChild(ADAPTER, name, ADAPTER, name + ".x"));
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void aMissingMonitorFailsTheReportsButNotTheAdapterList() {
        NetSim bare = NetSim.shape(SHAPE).use();
        bare.cluster.delete("opt/QTRXafg/bin/afgstat");
        assertEquals(FAILED, NetSim.state(GROUP, bare.name("@local.ok")));
        assertEquals(FAILED, NetSim.props(GROUP, bare.name("@local.ok")));
        assertEquals(FAILED, NetSim.state(ADAPTER, bare.name("@local.ok.hme0")));
        assertEquals(3, NetSim.children(GROUP, bare.name("@local.ok")).size());
        // A non-member's group is still answered without the monitor.
        assertEquals(List.of("=1", "setState(6|NOT MONITORING)"), NetSim.state(GROUP, "gamma.nafo0"));
    }
}
