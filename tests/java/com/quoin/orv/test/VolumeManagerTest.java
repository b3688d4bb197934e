package com.quoin.orv.test;

import static com.quoin.orv.test.NetSim.FAILED;
import static com.quoin.orv.test.NetSim.NOTHING;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;

/**
 * The cluster volume manager (type 8) and its access on each node (type
 * 10) through the bridge: always up, one access per configured node, and
 * nothing run.
 */
class VolumeManagerTest {
    static final int CVM = 8;
    static final int ACCESS = 10;

    static final String SHAPE = """
        {"pdbapps": 8, "nodes": [
          {"name": "@local"}, {"name": "alpha"}, {"name": "gamma", "hostname_key": false},
          {"name": "beta", "member": false}]}""";

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape(SHAPE);

    @Test
    void theVolumeManagerIsUpWithOneAccessPerConfiguredNode() {
        assertEquals(List.of("=1", "setState(1|Up)"), NetSim.state(CVM, "CVM"));
        assertEquals(NOTHING, NetSim.props(CVM, "CVM"));
        assertEquals(List.of("=1", "addToFactoryTable(1|[10])"), NetSim.childTypes(CVM, "CVM"));
        assertEquals(List.of(NOTHING, NOTHING, NOTHING), NetSim.relations(CVM, "CVM"));
        assertEquals(List.of("=1", sim.name("createChildResource(10|@local.CVM|CVM on @local)"),
                             "createChildResource(10|alpha.CVM|CVM on alpha)",
                             "createChildResource(10|beta.CVM|CVM on beta)"),
                     NetSim.children(CVM, "CVM"));
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void noNodeCountFailsTheChildren() {
        NetSim.shape("{\"pdbapps\": 8, \"cmm_nodes\": 0}").use();
        assertEquals(FAILED, NetSim.children(CVM, "CVM"));
        NetSim.shape("{\"pdbapps\": 8, \"cmm_nodes\": \"none\"}").use();  // no digits: a count of 0
        assertEquals(FAILED, NetSim.children(CVM, "CVM"));
    }

    @Test
    void anAccessIsAChildLabelledWithItsHost() {
        assertEquals(List.of("=1", "createChildResource(10|gamma.CVM|CVM on gamma)"),
                     NetSim.isChild(CVM, "CVM", ACCESS, "gamma.CVM"));
        assertEquals(List.of("=1", "createChildResource(10|gamma.x|CVM on gamma)"),
                     NetSim.isChild(CVM, "other", ACCESS, "gamma.x"));
        assertEquals(FAILED, NetSim.isChild(CVM, "CVM", ACCESS, "gamma"));
        assertEquals(FAILED, NetSim.isChild(CVM, "CVM", 5, "gamma.CVM"));
    }

    @Test
    void everyAccessIsUpAndHasNothingElseToReport() {
        for (String name : List.of("alpha.CVM", "beta.CVM", "whatever")) {
            assertEquals(List.of("=1", "setState(1|Up)"), NetSim.state(ACCESS, name));
            assertEquals(NOTHING, NetSim.props(ACCESS, name));
            assertEquals(FAILED, NetSim.childTypes(ACCESS, name));
            assertEquals(NOTHING, NetSim.children(ACCESS, name));
            assertEquals(List.of(NOTHING, NOTHING, NOTHING), NetSim.relations(ACCESS, name));
            assertEquals(FAILED, NetSim.isChild(ACCESS, name, ACCESS, name));
        }
        assertEquals(List.of(), sim.runs());
    }
}
