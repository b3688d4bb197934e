package com.quoin.orv.test;

import static com.quoin.orv.test.NetSim.FAILED;
import static com.quoin.orv.test.NetSim.NOTHING;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The parallel database (type 4) and its replicas (type 15) through the
 * bridge: one replica per configured node, each asked with the kind's check
 * command on its node through the remote shell when it is a member.
 */
class ParallelServiceTest {
    static final int SERVICE = 4;
    static final int REPLICA = 15;

    // Four members (the membership list holds four ids), one node that is
    // not a member, and one without a host-name key.
    static final String NODES = """
        [{"name": "@local", "pdb": "up"},
         {"name": "alpha", "pdb": "down"},
         {"name": "gamma", "member": false},
         {"name": "beta", "pdb": null},
         {"name": "delta", "pdb_lines": ["db: down", "db: up"]},
         {"name": "eps", "member": false, "hostname_key": false}]""";

    static String shape(String mask) {
        return "{\"pdbapps\": " + mask + ", \"nodes\": " + NODES + "}";
    }

    static NetSim withMask(String mask) {
        return NetSim.shape(shape(mask));
    }

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape(shape("5"));

    static List<String> replicas(String kind) {
        List<String> out = new ArrayList<>(List.of("=1"));
        for (String host : List.of("@local", "alpha", "gamma", "beta", "delta")) {
            out.add("createChildResource(15|" + host + "." + kind + "|" + kind + " on " + host + ")");
        }
        return out;
    }

    @Test
    void theServiceIsUpWithItsReplicasAsChildren() {
        for (String name : List.of("OPS", "anything")) {
            assertEquals(List.of("=1", "setState(1|Up)"), NetSim.state(SERVICE, name));
            assertEquals(NOTHING, NetSim.props(SERVICE, name));
            assertEquals(List.of("=1", "addToFactoryTable(1|[3])"), NetSim.childTypes(SERVICE, name));
            assertEquals(List.of(NOTHING, NOTHING, NOTHING), NetSim.relations(SERVICE, name));
        }
        List<String> want = replicas("OPS").stream().map(sim::name).toList();
        assertEquals(want, NetSim.children(SERVICE, "OPS"));
        assertEquals(List.of(), sim.runs());
    }

    static Stream<Arguments> masks() {
        return Stream.of(Arguments.of("6", "Sybase"), Arguments.of("2", "Informix"), Arguments.of("7", "OPS"),
                         Arguments.of("8", null), Arguments.of("null", null));
    }

    @ParameterizedTest
    @MethodSource("masks")
    void theKindComesFromTheMask(String mask, String kind) {
        NetSim other = withMask(mask).use();
        List<String> want = kind == null ? FAILED : replicas(kind).stream().map(other::name).toList();
        assertEquals(want, NetSim.children(SERVICE, "x"));
    }

    @Test
    void replicasAreItsChildrenLabelledWithTheirKind() {
        assertEquals(List.of("=1", "createChildResource(15|alpha.OPS|OPS)"),
                     NetSim.isChild(SERVICE, "OPS", REPLICA, "alpha.OPS"));
        assertEquals(List.of("=1", "createChildResource(15|a.b.c|b.c)"), NetSim.isChild(SERVICE, "OPS", REPLICA, "a.b.c"));
        assertEquals(FAILED, NetSim.isChild(SERVICE, "OPS", 3, "alpha.OPS"));
        assertEquals(FAILED, NetSim.isChild(SERVICE, "OPS", REPLICA, "alpha"));
    }

    static Stream<Arguments> replicaStates() {
        return Stream.of(
            Arguments.of("@local.OPS", List.of("=1", "setState(1|Up)"), "pgauge1", "@local"),
            Arguments.of("alpha.OPS", List.of("=1", "setState(2|Down)"), "pgauge1", "alpha"),
            Arguments.of("beta.OPS", List.of("=1", "setState(6|)"), "pgauge1", "beta"),       // no deciding line
            Arguments.of("delta.OPS", List.of("=1", "setState(2|Down)"), "pgauge1", "delta"), // the first decides
            Arguments.of("alpha.Sybase", List.of("=1", "setState(2|Down)"), "pgauge2", "alpha"),
            Arguments.of("alpha.Informix", List.of("=1", "setState(2|Down)"), "pgauge3", "alpha"),
            Arguments.of("alpha.Other", List.of("=1", "setState(2|Down)"), "pgauge", "alpha"),
            Arguments.of("gamma.OPS", List.of("=1", "setState(6|)"), null, null),             // not a member
            Arguments.of("nosuch.OPS", List.of("=1", "setState(6|)"), null, null),            // not configured
            Arguments.of("alpha", FAILED, null, null));
    }

    @ParameterizedTest
    @MethodSource("replicaStates")
    void replicaState(String name, List<String> expected, String check, String node) {
        assertEquals(expected, NetSim.state(REPLICA, sim.name(name)));
        if (check == null) {
            assertEquals(List.of(), sim.remoteHosts());
            assertFalse(sim.runs().stream().anyMatch(r -> r.cmd().startsWith("pgauge")));
            return;
        }
        String host = sim.name(node);
        List<SimCluster.Call> shells = sim.runs().stream().filter(r -> r.cmd().equals("rsh")).toList();
        assertEquals(1, shells.size());
        String command = "'" + sim.cluster.root().resolve("opt/QTRXcluster/bin/" + check) + "' -e 2> /dev/null";
        assertEquals(List.of(host, command), shells.get(0).argv());
        assertEquals(1, sim.runs().stream().filter(r -> NetSim.is(r, check, host)).count());
    }

    @Test
    void aReplicaHasNothingElseToReport() {
        String name = sim.name("@local.OPS");
        assertEquals(NOTHING, NetSim.props(REPLICA, name));
        assertEquals(FAILED, NetSim.childTypes(REPLICA, name));
        assertEquals(NOTHING, NetSim.children(REPLICA, name));
        assertEquals(List.of(NOTHING, NOTHING, NOTHING), NetSim.relations(REPLICA, name));
        assertEquals(FAILED, NetSim.isChild(REPLICA, name, REPLICA, name));
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void aMissingOrFailingCheckCommandDecidesNothing() {
        NetSim bare = withMask("5").use();
        bare.cluster.delete("opt/QTRXcluster/bin/pgauge1");
        bare.cluster.nodeOutput("alpha", "pgauge2-e.out", "db: up\n");
        bare.cluster.nodeOutput("alpha", "pgauge2-e.rc", "3\n");
        assertEquals(List.of("=1", "setState(6|)"), NetSim.state(REPLICA, bare.name("@local.OPS")));
        // The exit status is not looked at.
        assertEquals(List.of("=1", "setState(1|Up)"), NetSim.state(REPLICA, "alpha.Sybase"));
    }
}
