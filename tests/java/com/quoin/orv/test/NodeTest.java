package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.test.SimCluster.Call;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The cluster node (type 5) through the JNI entry points, on generated clusters. */
class NodeTest {
    private static final int NODE = 5;

    @AfterEach
    void leave() { SimCluster.unuse(); }

    /** The local node, node1 (a member) and node2 (not a member). */
    private static SimCluster threeNodes(String... more) {
        List<String> args = new java.util.ArrayList<>(List.of("--nodes", "3", "--members", "@local,node1"));
        args.addAll(List.of(more));
        return SimCluster.generate(args.toArray(new String[0])).use();
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource({
        "node1, 'membership: 0 1',      'setState(1|node is a cluster member)'",
        "node2, 'membership: 0 1',      'setState(2|node is not a cluster member)'",
        "node1, 'membership: unknown',  'setState(6|unknown)'",
        "node1, '',                     'setState(2|node is not a cluster member)'",
        "node1, 'membership: 0 2 3 4 1', 'setState(2|node is not a cluster member)'",
    })
    void stateFromTheMembershipAsThisNodeSeesIt(String node, String membview, String want) {
        SimCluster sim = threeNodes();
        sim.nodeOutput(sim.localNode(), "membview.out", membview.isEmpty() ? "" : membview + "\n");
        ORVResource n = new ORVResource(NODE, node);
        assertEquals(1, n.queryState());
        assertEquals(List.of(want), n.calls());
        assertTrue(sim.calls("rsh").isEmpty());
    }

    @Test
    void theLocalNodeIsNotAMemberWhenItsMembershipIsUnknown() {
        SimCluster sim = threeNodes();
        sim.nodeOutput(sim.localNode(), "membview.out", "membership: unknown\n");
        ORVResource n = new ORVResource(NODE, sim.localNode());
        assertEquals(1, n.queryState());
        assertEquals(List.of("setState(2|node is not a cluster member)"), n.calls());
    }

    @Test
    void aNameThatIsNoConfiguredNodeFailsStatePropertiesAndChildren() {
        threeNodes();
        ORVResource n = new ORVResource(NODE, "node7");
        String out = TestEnv.captureStdout(() -> {
            assertEquals(0, n.queryState());
            assertEquals(0, n.queryProperties());
            assertEquals(0, n.queryChildren());
        });
        assertEquals("ORV:: ORVResourceImp: Error getting state for resource type 5 name node7.\n"
                + "ORV:: ORVResourceImp: Error getting properties for resource type 5 name node7.\n"
                + "ORV:: ORVResourceImp: Error getting child resources for resource type 5 name node7.\n", out);
        assertEquals(List.of(), n.calls());
    }

    @Test
    void theHaHostPropertyAndTheChildTypes() {
        threeNodes("--hahost", "node2=172.16.0.3");
        ORVResource n1 = new ORVResource(NODE, "node1");
        ORVResource n2 = new ORVResource(NODE, "node2");
        assertEquals(1, n1.queryProperties());
        assertEquals(1, n2.queryProperties());
        assertEquals(1, n2.queryChildTypes());
        assertEquals(List.of("setProperty(37|node1-priv)"), n1.calls());
        assertEquals(List.of("setProperty(37|172.16.0.3)", "addToFactoryTable(2|[11, 12])"), n2.calls());
    }

    @Test
    void childrenOfTheLocalNodeComeFromTheLocalMonitorWithoutAskingItsState() {
        SimCluster sim = threeNodes("--afg", "@local=nafo0,nafo1");
        String me = sim.localNode();
        ORVResource n = new ORVResource(NODE, me);
        assertEquals(1, n.queryChildren());
        assertEquals(List.of(
                "createChildResource(11|" + me + ".nafo0|nafo0)", "createChildResource(11|" + me + ".nafo1|nafo1)",
                "createChildResource(12|" + me + ".scid0|scid0)", "createChildResource(12|" + me + ".scid1|scid1)"),
                n.calls());
        assertEquals(List.of(new Call("afgstat", me, List.of("-l"))), sim.calls());
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource({
        "node1, node1-priv",  // a member: through rsh on its HA host address
        "node2, node2",       // not a member: through rsh under its own name
    })
    void childrenOfAnotherNodeComeThroughTheRemoteShell(String node, String host) {
        SimCluster sim = threeNodes("--afg", node + "=pub0,pub1");
        ORVResource n = new ORVResource(NODE, node);
        assertEquals(1, n.queryChildren());
        assertEquals(List.of(
                "createChildResource(11|" + node + ".pub0|pub0)", "createChildResource(11|" + node + ".pub1|pub1)",
                "createChildResource(12|" + node + ".scid0|scid0)", "createChildResource(12|" + node + ".scid1|scid1)"),
                n.calls());
        List<Call> rsh = sim.calls("rsh");
        assertEquals(1, rsh.size());
        assertEquals(List.of(host, "'" + sim.root() + "/opt/QTRXafg/bin/afgstat' -l"), rsh.get(0).argv());
        assertEquals(List.of(new Call("afgstat", node, List.of("-l"))), sim.calls("afgstat"));
    }

    @Test
    void anEmptyReportStillListsThePrivateInterfaces() {
        SimCluster sim = threeNodes("--afg", "node1=");
        ORVResource n = new ORVResource(NODE, "node1");
        assertEquals(1, n.queryChildren());
        assertEquals(List.of("createChildResource(12|node1.scid0|scid0)", "createChildResource(12|node1.scid1|scid1)"),
                n.calls());
        assertEquals(1, sim.calls("afgstat").size());
    }

    @Test
    void possiblyMasteredComparesEachNodeOfTheListExactly() {
        SimCluster.generate("--node-names", "@local,node1,node10,node2",
                "--lhost", "lh1:node10,node2", "--lhost", "lh2:node2,node1", "--lhost", "lh3:node1").use();
        ORVResource n1 = new ORVResource(NODE, "node1");
        ORVResource n10 = new ORVResource(NODE, "node10");
        ORVResource n3 = new ORVResource(NODE, "node3");
        assertEquals(1, n1.queryPossiblyMastered());
        assertEquals(1, n10.queryPossiblyMastered());
        assertEquals(1, n3.queryPossiblyMastered());
        assertEquals(List.of("addPossMastered(6|lh2)", "addPossMastered(6|lh3)"), n1.calls());
        assertEquals(List.of("addPossMastered(6|lh1)"), n10.calls());
        assertEquals(List.of(), n3.calls());
    }

    @Test
    void noPrimariesNoAffiliatesAndNothingIsItsChild() {
        threeNodes();
        ORVResource n = new ORVResource(NODE, "node1");
        assertEquals(1, n.queryPrimaries());
        assertEquals(1, n.queryAffiliates());
        String out = TestEnv.captureStdout(() -> {
            assertEquals(0, n.queryIsChild(11, "node1.nafo0"));
            assertEquals(0, n.queryIsChild(12, "node1.scid0"));
        });
        assertEquals("", out, "a negative is-child answer prints nothing");
        assertEquals(List.of(), n.calls());
    }

    static final String REFUSED = "ORV:: remote host %s refused: not a plain host name or address.\n";

    @Test
    void aHostileConfiguredNodeArrivesAsOneArgumentAndAHostileAddressNever() {
        SimCluster probe = SimCluster.generate();
        String marker = probe.root().resolve("PWNED").toString();
        String node = "a;touch " + marker;
        String hostile = "b$(touch " + marker + ")`touch " + marker + "`";
        // A plain address reaches rsh, the node's name staying one word in
        // every line; a hostile one is refused, and the node answered as one
        // that cannot be reached: its groups are missing, its interfaces not.
        for (String hahost : List.of("b-priv", hostile)) {
            boolean reached = hahost.equals("b-priv");
            SimCluster sim = SimCluster.generate("--shape-json",
                    "{\"nodes\": [\"@local\", {\"name\": \"" + node + "\", \"hahost\": \"" + hahost + "\"}]}").use();
            ORVResource n = new ORVResource(NODE, node);
            String out = TestEnv.captureStdout(() -> {
                assertEquals(1, n.queryState());
                assertEquals(1, n.queryProperties());
                assertEquals(1, n.queryChildren());
            });
            List<String> want = new ArrayList<>(List.of("setState(1|node is a cluster member)",
                    "setProperty(37|" + hahost + ")"));
            if (reached) want.add("createChildResource(11|" + node + ".nafo0|nafo0)");
            want.addAll(List.of("createChildResource(12|" + node + ".scid0|scid0)",
                    "createChildResource(12|" + node + ".scid1|scid1)"));
            assertEquals(want, n.calls(), hahost);
            assertEquals(reached ? "" : REFUSED.formatted(hostile), out);
            List<Call> rsh = sim.calls("rsh");
            assertEquals(reached ? 1 : 0, rsh.size(), rsh.toString());
            if (reached) assertEquals(hahost, rsh.get(0).argv().get(0));
            assertFalse(Files.exists(probe.root().resolve("PWNED")));
        }
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', quoteCharacter = '"', value = {
        "x;touch MARKER",
        "$(touch MARKER)",
        "'; touch MARKER; '",
        "`touch MARKER`",
    })
    void aHostileNameFromJavaIsNeverHandedToTheRemoteShell(String pattern) {
        SimCluster probe = SimCluster.generate();
        String name = pattern.replace("MARKER", probe.root().resolve("PWNED").toString());
        // A configured node that is not a member is reached under its own
        // name; a name that is no plain host name is refused for it, and the
        // node answered as one that cannot be reached.
        SimCluster sim = SimCluster.generate("--shape-json",
                "{\"nodes\": [\"@local\", {\"name\": \"" + name + "\", \"member\": false}]}").use();
        ORVResource n = new ORVResource(NODE, name);
        String out = TestEnv.captureStdout(() -> assertEquals(1, n.queryChildren()));
        assertEquals(List.of("createChildResource(12|" + name + ".scid0|scid0)",
                "createChildResource(12|" + name + ".scid1|scid1)"), n.calls());
        assertEquals(REFUSED.formatted(name), out);
        assertEquals(List.of(), sim.calls("rsh"));
        assertFalse(Files.exists(probe.root().resolve("PWNED")));

        // Names that are no configured node reach no command at all.
        sim.clearCalls();
        ORVResource stranger = new ORVResource(NODE, name + "x");
        TestEnv.captureStdout(() -> assertEquals(0, stranger.queryChildren()));
        assertTrue(sim.calls("rsh", "afgstat").isEmpty());
    }
}
