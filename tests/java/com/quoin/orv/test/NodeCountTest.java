package com.quoin.orv.test;

import static com.quoin.orv.test.NetSim.FAILED;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.List;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Node counts ("cmm.nodes", "cluster.number.nodes") far above the nodes the
 * file lists, or below 0: every query that looks at the nodes below the
 * count answers at once with what the file lists, in node-number order, a
 * number without a host name passed over (or, where a node's number is
 * sought, ending the search).
 */
class NodeCountTest {
    // Node 2 has no host-name key.
    static final String SHAPE = """
        {"pdbapps": 9, "cmm_nodes": %s, "number_nodes": %s, "nodes": [
          {"name": "@local"}, {"name": "alpha"}, {"name": "gamma", "hostname_key": false}, {"name": "beta"}]}""";

    @AfterAll
    static void leave() {
        SimCluster.unuse();
    }

    static List<String> ofType(List<String> calls, int type) {
        return calls.stream().filter(c -> c.startsWith("createChildResource(" + type + "|")).toList();
    }

    @ParameterizedTest(name = "count {0}")
    @ValueSource(strings = {"2000000000", "2147483647", "99999999999999"})
    void aHugeCountAnswersWithTheListedNodes(String count) {
        NetSim sim = NetSim.shape(SHAPE.formatted(count, count)).use();
        assertEquals(List.of(sim.name("createChildResource(5|@local|@local)"), "createChildResource(5|alpha|alpha)",
                             "createChildResource(5|beta|beta)"),
                     ofType(NetSim.children(1, "cluster"), 5));
        assertEquals(List.of("=1", sim.name("createChildResource(10|@local.CVM|CVM on @local)"),
                             "createChildResource(10|alpha.CVM|CVM on alpha)",
                             "createChildResource(10|beta.CVM|CVM on beta)"),
                     NetSim.children(8, "CVM"));
        assertEquals(List.of("=1", sim.name("createChildResource(15|@local.OPS|OPS on @local)"),
                             "createChildResource(15|alpha.OPS|OPS on alpha)",
                             "createChildResource(15|beta.OPS|OPS on beta)"),
                     NetSim.children(4, "OPS"));
        // A node's number is sought up to the first number without a host
        // name: beta, behind the gap, has none, and neither has a name that
        // is not listed.
        assertEquals(List.of("=1", "setState(1|node is a cluster member)"), NetSim.state(5, "alpha"));
        assertEquals(List.of("=1", "setProperty(37|alpha-priv)"), NetSim.props(5, "alpha"));
        assertEquals(FAILED, NetSim.state(5, "beta"));
        assertEquals(FAILED, NetSim.state(5, "nosuch"));
        assertEquals(FAILED, NetSim.children(5, "nosuch"));
        assertEquals(List.of("=1", "createChildResource(11|alpha.nafo0|nafo0)",
                             "createChildResource(12|alpha.scid0|scid0)", "createChildResource(12|alpha.scid1|scid1)"),
                     NetSim.children(5, "alpha"));
        // The SCI ports: alpha reports its own; beta is not asked.
        assertEquals(List.of("=1", "setState(1|SCI port operational)"), NetSim.state(14, "0.1"));
        assertEquals(List.of("=1", "setState(6|SCI port status unknown)"), NetSim.state(14, "0.3"));
    }

    @ParameterizedTest(name = "count {0}")
    @ValueSource(strings = {"-7", "-2000000000", "0"})
    void aCountBelowOneListsNoNode(String count) {
        NetSim sim = NetSim.shape(SHAPE.formatted(count, count)).use();
        List<String> cluster = NetSim.children(1, "cluster");
        assertEquals("=1", cluster.get(0));
        assertEquals(List.of(), ofType(cluster, 5));
        assertEquals(FAILED, NetSim.children(8, "CVM"));
        assertEquals(List.of("=1"), NetSim.children(4, "OPS"));
        assertEquals(FAILED, NetSim.state(5, sim.local));
        assertEquals(FAILED, NetSim.children(5, "alpha"));
        assertEquals(List.of("=1", "setState(6|SCI port status unknown)"), NetSim.state(14, "0.1"));
    }
}
