package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quoin.orv.admin.server.orvadm.ClusterManager;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * getClusterResource: the root resource once this node is a member. The
 * cases in which the node waits (framework not answering, not in the
 * membership list, not configured) are proved attempt by attempt by the
 * unit tests; here one slow case waits the real minute.
 */
class ClusterManagerTest {
    @AfterEach
    void leave() { SimCluster.unuse(); }

    @ParameterizedTest(name = "type {0}")
    @ValueSource(ints = {1, 0, 42, -7})
    void aMemberGetsTheClusterAtOnceWithTheTypeItGave(int type) {
        SimCluster sim = SimCluster.generate("--cluster", "prod-cluster").use();
        ClusterManager m = new ClusterManager();
        assertEquals(1, m.getClusterResource(type));
        assertEquals(List.of("createResource(" + type + "|prod-cluster)"), m.calls());
        // One attempt: the framework check through waitcap, then the membership.
        assertEquals(1, sim.calls("waitcap").size());
        assertEquals(2, sim.calls("membview").size());
    }

    @Test
    void theClusterNameIsReadAfterTheNodeHasJoined() {
        SimCluster.generate("--cluster", "c;touch X").use();
        ClusterManager m = new ClusterManager();
        assertEquals(1, m.getClusterResource(1));
        assertEquals(List.of("createResource(1|c;touch X)"), m.calls());
    }

    @Test
    @Tag("slow")
    void aNodeOutsideTheMembershipListWaitsAndJoinsAtTheNextAttempt() throws Exception {
        SimCluster sim = SimCluster.generate("--nodes", "2", "--members", "node1").use();
        ClusterManager m = new ClusterManager();
        AtomicInteger result = new AtomicInteger(-1);
        Thread waiter = new Thread(() -> result.set(m.getClusterResource(1)), "getClusterResource");
        waiter.setDaemon(true);
        waiter.start();

        // The first attempt: the framework answers, the node is not listed.
        // It is over when both status commands have run and been reaped.
        while ((sim.calls("membview").size() < 2 || TestEnv.childProcesses() > 0) && waiter.isAlive())
            Thread.sleep(50);
        assertTrue(waiter.isAlive(), "still waiting after an attempt without membership");
        assertEquals(List.of(), m.calls());

        // The node joins; the next attempt, a minute later, finds it.
        sim.nodeOutput(sim.localNode(), "membview.out", "membership: 0 1\n");
        waiter.join(150_000);
        assertFalse(waiter.isAlive(), "joined at the next attempt");
        assertEquals(1, result.get());
        assertEquals(List.of("createResource(1|simcluster)"), m.calls());
        assertEquals(2, sim.calls("waitcap").size(), "exactly two attempts");
    }
}
