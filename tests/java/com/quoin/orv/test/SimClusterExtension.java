package com.quoin.orv.test;

import org.junit.jupiter.api.extension.AfterAllCallback;
import org.junit.jupiter.api.extension.BeforeAllCallback;
import org.junit.jupiter.api.extension.BeforeEachCallback;
import org.junit.jupiter.api.extension.ExtensionContext;

/**
 * The generated cluster of a test class: generated and pointed at before the
 * class's own setup, pointed at again with its command log cleared before
 * each test, and left after the last (no root set, the original PATH back).
 * Registered on a static field, so that the class's tests reach it as a
 * NetSim:
 *
 * <pre>
 *   {@literal @}RegisterExtension
 *   static final SimClusterExtension sim = SimClusterExtension.shape(SHAPE);
 * </pre>
 */
final class SimClusterExtension extends NetSim
        implements BeforeAllCallback, BeforeEachCallback, AfterAllCallback {
    private final String[] args;

    private SimClusterExtension(String[] args) {
        this.args = args;
    }

    /** A cluster of the given shape, "@local" standing for this machine. */
    static SimClusterExtension shape(String json, String... more) {
        return new SimClusterExtension(NetSim.shapeArgs(json, more));
    }

    /** A cluster from the generator's own command-line arguments. */
    static SimClusterExtension generate(String... args) {
        return new SimClusterExtension(args);
    }

    @Override
    public void beforeAll(ExtensionContext context) {
        attach(SimCluster.generate(args));
        use();
    }

    @Override
    public void beforeEach(ExtensionContext context) {
        use().clearLog();
    }

    @Override
    public void afterAll(ExtensionContext context) {
        SimCluster.unuse();
    }
}
