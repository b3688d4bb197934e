package com.quoin.orv.test;

import static com.quoin.orv.test.NetSim.FAILED;
import static com.quoin.orv.test.NetSim.NOTHING;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import com.quoin.orv.admin.server.util.ORVResource;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Private network controllers (type 12) through the bridge: the
 * interconnect lines of the node status command on the node itself, asked
 * only of members, and the private host address of the interface.
 */
class PrivateNetworkTest {
    static final int PRIVATE = 12;
    static final String HOSTILE_HAHOST = "eps;touch${IFS}PWNED";

    // Four members (the membership list holds four ids) and one node that is
    // not a member.
    static final String SHAPE = """
        {"nodes": [
          {"name": "@local", "ifs": ["scid0", "scid1", "scid2"], "interconnects": ["up", "down"]},
          {"name": "alpha", "interconnects": ["selected", "up and down"], "phosts": ["10.0.0.1", "10.0.0.2"]},
          {"name": "beta", "phosts": false,
           "membview": ["membership: 0 1 2 3", "interconnect0: up", "interconnect0: broken"]},
          {"name": "epsilon", "hahost": "eps;touch${IFS}PWNED"},
          {"name": "gamma", "member": false}
        ]}""";

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape(SHAPE);

    static Stream<Arguments> states() {
        return Stream.of(
            Arguments.of("@local.scid0", List.of("=1", "setState(1|up)")),
            Arguments.of("@local.scid1", List.of("=1", "setState(2|down)")),
            Arguments.of("@local.scid2", FAILED),                         // interconnects 0 and 1 only
            Arguments.of("alpha.scid0", List.of("=1", "setState(1|selected)")),
            Arguments.of("alpha.scid1", List.of("=1", "setState(2|down)")),  // "down" before "up"
            Arguments.of("beta.scid0", List.of("=1", "setState(6|Unknown)")),   // the last line decides
            Arguments.of("beta.scid1", List.of("=1", "setState(6|Unknown)")),   // no line: empty text
            Arguments.of("epsilon.scid0", List.of("=1", "setState(6|Unknown)")),  // its address is refused
            Arguments.of("gamma.scid0", List.of("=1", "setState(6|Unknown)")),  // not a member
            Arguments.of("@local", FAILED),
            Arguments.of("@local.nosuch", FAILED),
            Arguments.of("nosuch.scid0", FAILED));
    }

    @ParameterizedTest
    @MethodSource("states")
    void state(String name, List<String> expected) {
        assertEquals(expected, NetSim.state(PRIVATE, sim.name(name)));
    }

    static Stream<Arguments> properties() {
        return Stream.of(
            Arguments.of("@local.scid0", List.of("=1", "setProperty(4|204.152.65.1)")),
            Arguments.of("@local.scid1", List.of("=1", "setProperty(4|204.152.65.33)")),
            Arguments.of("alpha.scid1", List.of("=1", "setProperty(4|10.0.0.2)")),
            Arguments.of("gamma.scid0", List.of("=1", "setProperty(4|204.152.65.5)")),
            Arguments.of("beta.scid0", FAILED),          // no private host address
            Arguments.of("@local.nosuch", FAILED),
            Arguments.of("@local", FAILED),
            Arguments.of("nosuch.scid0", FAILED));
    }

    @ParameterizedTest
    @MethodSource("properties")
    void privateHostAddress(String name, List<String> expected) {
        assertEquals(expected, NetSim.props(PRIVATE, sim.name(name)));
    }

    @Test
    void theStatusCommandRunsHereForThisNodeAndOnTheMemberItselfForAnother() {
        NetSim.state(PRIVATE, sim.name("@local.scid0"));
        assertEquals(List.of(), sim.remoteHosts());
        // One reading here gives both this node's membership and the interconnect's status.
        assertEquals(1, sim.runs().stream().filter(r -> NetSim.is(r, "membview", sim.local)).count());

        sim.clearLog();
        NetSim.state(PRIVATE, "alpha.scid0");
        List<SimCluster.Call> shells = sim.runs().stream().filter(r -> r.cmd().equals("rsh")).toList();
        assertEquals(1, shells.size());
        assertEquals(List.of("alpha-priv", "'" + sim.cluster.root().resolve("opt/QTRXcluster/bin/membview") + "'"),
                     shells.get(0).argv());
        assertEquals(1, sim.runs().stream().filter(r -> NetSim.is(r, "membview", "alpha")).count());
    }

    @Test
    void aNonMemberIsNotReachedAndAHostileAddressIsRefused() {
        NetSim.state(PRIVATE, "gamma.scid0");
        NetSim.state(PRIVATE, "gamma.scid1");
        assertEquals(List.of(), sim.remoteHosts());
        assertFalse(sim.ranOn("gamma"));

        sim.clearLog();
        ORVResource eps = new ORVResource(PRIVATE, sim.name("epsilon.scid1"));
        String out = TestEnv.captureStdout(() -> assertEquals(1, eps.queryState()));
        assertEquals(List.of("setState(6|Unknown)"), eps.calls());
        assertEquals("ORV:: remote host " + HOSTILE_HAHOST + " refused: not a plain host name or address.\n", out);
        assertEquals(List.of(), sim.remoteHosts());
        assertFalse(Files.exists(Path.of("PWNED")));
        assertFalse(Files.exists(sim.cluster.root().resolve("PWNED")));
    }

    @Test
    void noChildTypesChildrenOrRelations() {
        String name = sim.name("@local.scid0");
        assertEquals(FAILED, NetSim.childTypes(PRIVATE, name));  // count 0: no callback
        assertEquals(NOTHING, NetSim.children(PRIVATE, name));
        assertEquals(List.of(NOTHING, NOTHING, NOTHING), NetSim.relations(PRIVATE, name));
        assertEquals(FAILED, NetSim.isChild(PRIVATE, name, 16, name + ".x"));
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void aMissingStatusCommandLeavesEveryControllerUnknown() {
        NetSim bare = NetSim.shape(SHAPE).use();
        bare.cluster.delete("opt/QTRXcluster/bin/membview");
        for (String name : List.of("@local.scid0", "alpha.scid1", "gamma.scid0")) {
            assertEquals(List.of("=1", "setState(6|Unknown)"), NetSim.state(PRIVATE, bare.name(name)), name);
        }
        assertEquals(List.of(), bare.remoteHosts());
        assertEquals(List.of("=1", "setProperty(4|10.0.0.2)"), NetSim.props(PRIVATE, "alpha.scid1"));
    }

    @Test
    void aStatusCommandThatPrintsNothingOnTheMemberGivesUnknown() {
        NetSim quiet = NetSim.shape(SHAPE).use();
        quiet.cluster.nodeOutput("alpha", "membview.out", "");
        quiet.cluster.nodeOutput("alpha", "membview.rc", "1\n");
        assertEquals(List.of("=1", "setState(6|Unknown)"), NetSim.state(PRIVATE, "alpha.scid0"));
        assertEquals(List.of("alpha-priv"), quiet.remoteHosts());
    }
}
