package com.quoin.orv.test;

import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.TestInstance;

/**
 * A suite over one generated cluster: generated once, pointed at before
 * each test with its command log cleared, and left at the end.
 */
@TestInstance(TestInstance.Lifecycle.PER_CLASS)
abstract class NetSuite {
    NetSim sim;

    /** The suite's cluster. */
    abstract NetSim generate();

    @BeforeAll
    void generateCluster() {
        sim = generate();
    }

    @AfterAll
    void leave() {
        SimCluster.unuse();
    }

    @BeforeEach
    void use() {
        sim.use().clearLog();
    }
}
