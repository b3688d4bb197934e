package com.quoin.orv.test;

import static com.quoin.orv.test.NetSim.FAILED;
import static com.quoin.orv.test.NetSim.NOTHING;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.quoin.orv.admin.server.util.ORVResource;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;

/**
 * A data service (type 2) through the bridge: its state from its DS_STATE
 * row, its children (its instances from rows, from a hadsconf file, and the
 * implicit NFS ones), the logical hosts that carry it, and whether a
 * resource is one of its instances.
 */
class DataServiceStateTest {
    static final int DS = 2;

    static final String SHAPE = """
        {"nodes": [{"name": "@local"}, {"name": "alpha"}],
         "logical_hosts": [{"name": "lh1", "nodes": ["@local", "alpha"], "nfs": true},
                           {"name": "lh2", "nodes": ["alpha"], "nfs": true}],
         "data_services": [{"name": "oracle"}, {"name": "nshttp", "state": "off"}, {"name": "nfs"},
                           {"name": "sap", "state": null}, {"name": "ha-sybase", "state": " 1"},
                           {"name": "dns", "state": ""}],
         "instances": [
           {"ds": "oracle", "name": "ora1", "lh": "lh1"},
           {"ds": "oracle", "name": "ora2", "lh": "lh2"},
           {"ds": "nshttp", "name": "web1", "lh": "lh2"},
           {"ds": "sap", "name": "sap1", "lh": "lh1"},
           {"ds": "sap", "name": "sap2", "lh": "lh2"}]}""";

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape(SHAPE);

    static List<String> stateAndOutput(String name) {
        return DsCalls.state(DS, name);
    }

    @Test
    void stateIsTheFlagOfTheDataServicesRow() {
        assertEquals(List.of("=1", "setState(1|Up)"), NetSim.state(DS, "ORACLE"));
        assertEquals(List.of("=1", "setState(1|Up)"), NetSim.state(DS, "ha-oracle"));  // by type
        assertEquals(List.of("=1", "setState(2|Down)"), NetSim.state(DS, "HTTP"));
        assertEquals(List.of("=1", "setState(1|Up)"), NetSim.state(DS, "NFS"));
    }

    @Test
    void noRowOrAnOddFlagIsNoState() {
        assertEquals(FAILED, stateAndOutput("SAP"));  // no DS_STATE row: nothing printed
        assertEquals(FAILED, stateAndOutput("LOTUS"));
        assertEquals(FAILED, stateAndOutput("webserver"));
        for (String name : List.of("SYBASE", "DNS")) {
            assertEquals(List.of("=0", "printed ORV:: glue_get_ds_state: ds state code is not found."),
                         stateAndOutput(name), name);
        }
    }

    @Test
    void childrenAreItsInstances() {
        assertEquals(List.of("=1", "createChildResource(3|lh1.ORACLE.ora1|ora1)",
                             "createChildResource(3|lh2.ORACLE.ora2|ora2)"),
                     NetSim.children(DS, "ORACLE"));
        assertEquals(List.of("=1", "createChildResource(3|lh2.HTTP.web1|web1)"), NetSim.children(DS, "HTTP"));
        assertEquals(List.of("=1", "createChildResource(3|lh1.SAP.sap1|sap1)",
                             "createChildResource(3|lh2.SAP.sap2|sap2)"),
                     NetSim.children(DS, "SAP"));
        assertEquals(List.of("=1", "createChildResource(3|lh1.NFS.lh1|lh1)",
                             "createChildResource(3|lh2.NFS.lh2|lh2)"),
                     NetSim.children(DS, "NFS"));
        assertEquals(NOTHING, NetSim.children(DS, "INFORMIX"));
        assertEquals(FAILED, NetSim.children(DS, "OPS"));
        assertEquals(FAILED, NetSim.children(DS, "webserver"));
        assertEquals(List.of("=1", "addToFactoryTable(1|[3])"), NetSim.childTypes(DS, "ORACLE"));
    }

    @Test
    void aHadsconfLineLongerThanItsBufferIsPassedOverWhole() {
        String path = "/etc/opt/QTRXdssap/hadsconf";
        String saved = sim.cluster.read(path);
        // 255 characters before the newline are read; at 256 the line is
        // passed over whole, so the name at its end is not read cut short
        // and its block has no name.
        String fits = " ".repeat(255 - " NAME = kept".length()) + " NAME = kept";
        String longer = " ".repeat(256 - " NAME = ghost".length()) + " NAME = ghost";
        try {
            sim.cluster.write(path, "INSTANCE\n" + fits + "\n LOGICAL_HOST = lh1\nINSTANCE\n" + longer
                            + "\n LOGICAL_HOST = lh2\n");
            assertEquals(List.of("=1", "createChildResource(3|lh1.SAP.kept|kept)"), NetSim.children(DS, "SAP"));
        } finally {
            sim.cluster.write(path, saved);
        }
        assertEquals(List.of("=1", "createChildResource(3|lh1.SAP.sap1|sap1)",
                             "createChildResource(3|lh2.SAP.sap2|sap2)"),
                     NetSim.children(DS, "SAP"));
    }

    @Test
    void affiliatesAreTheLogicalHostsThatCarryIt() {
        assertEquals(List.of("=1", "addAffiliate(6|lh1)", "addAffiliate(6|lh2)"),
                     NetSim.ask(DS, "ORACLE", ORVResource::queryAffiliates));
        assertEquals(List.of("=1", "addAffiliate(6|lh2)"), NetSim.ask(DS, "nshttp", ORVResource::queryAffiliates));
        assertEquals(NOTHING, NetSim.ask(DS, "DNS", ORVResource::queryAffiliates));
        assertEquals(FAILED, NetSim.ask(DS, "webserver", ORVResource::queryAffiliates));
        assertEquals(NOTHING, NetSim.ask(DS, "ORACLE", ORVResource::queryPrimaries));
        assertEquals(NOTHING, NetSim.ask(DS, "ORACLE", ORVResource::queryPossiblyMastered));
    }

    @Test
    void anInstanceIsAChildByItsExactFullName() {
        assertEquals(List.of("=1", "createChildResource(3|lh2.ORACLE.ora2|ora2)"),
                     NetSim.isChild(DS, "ORACLE", 3, "lh2.ORACLE.ora2"));
        assertEquals(List.of("=1", "createChildResource(3|lh1.NFS.lh1|lh1)"),
                     NetSim.isChild(DS, "nfs", 3, "lh1.NFS.lh1"));
        assertEquals(FAILED, NetSim.isChild(DS, "ORACLE", 3, "LH2.ORACLE.ORA2"));
        assertEquals(FAILED, NetSim.isChild(DS, "ORACLE", 3, "lh2.HTTP.web1"));
        assertEquals(FAILED, NetSim.isChild(DS, "ORACLE", 2, "lh2.ORACLE.ora2"));
        assertEquals(FAILED, NetSim.isChild(DS, "INFORMIX", 3, "lh1.INFORMIX.x"));
        assertEquals(List.of(), sim.runs());
    }
}
