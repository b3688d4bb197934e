package com.quoin.orv.test;

import static com.quoin.orv.test.NetSim.FAILED;
import static com.quoin.orv.test.NetSim.NOTHING;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.quoin.orv.admin.server.util.ORVResource;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;

/**
 * The logical host (type 6) through the bridge: its state in maintenance,
 * up and down, its three properties, its primaries and current primary, and
 * the data-service instances it carries as affiliates. Nothing is run.
 */
class LogicalHostTest {
    static final int LHOST = 6;

    // lh10 carries Oracle as well: its LOGHOST_DS row holds "lh1" in its
    // text but is not a row of lh1.
    static final String SHAPE = """
        {"nodes": [{"name": "@local"}, {"name": "alpha"}, {"name": "beta", "member": false}],
         "logical_hosts": [
           {"name": "lh1", "nodes": ["@local", "alpha"], "disk_groups": ["dg1", "dg2"],
            "ips": ["lh1-a", "lh1-b"], "addresses": {"lh1-a": "10.1.0.1", "lh1-b": "10.1.0.2"}, "nfs": true},
           {"name": "lh10", "nodes": ["alpha", "@local", ""], "disk_groups": ["dg10"], "ips": ["lh10-a"],
            "addresses": {"lh10-a": "10.1.0.10"}},
           {"name": "lhm", "nodes": ["alpha"], "maintenance": true},
           {"name": "lhd", "nodes": ["beta", "alpha"], "master": false},
           {"name": "lhx", "nodes": ["alpha"], "ips": ["lhx-a"], "addresses": {"lhx-a": null},
            "data_services": ["sap"]}],
         "data_services": [{"name": "oracle"}, {"name": "nshttp"}, {"name": "nfs"}, {"name": "sap"}],
         "instances": [
           {"ds": "oracle", "name": "ora1", "lh": "lh1"},
           {"ds": "oracle", "name": "ora10", "lh": "lh10"},
           {"ds": "nshttp", "name": "web1", "lh": "lh1"},
           {"ds": "sap", "name": "sap1", "lh": "lh1"}],
         "hadsconf": {}}""";

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape(SHAPE);

    static List<String> primaries(String name) {
        return NetSim.ask(LHOST, name, ORVResource::queryPrimaries);
    }

    static List<String> affiliates(String name) {
        return NetSim.ask(LHOST, name, ORVResource::queryAffiliates);
    }

    @Test
    void stateIsMaintenanceUpOrDown() {
        assertEquals(List.of("=1", "setState(1|Up)"), NetSim.state(LHOST, "lh1"));
        assertEquals(List.of("=1", "setState(2|Maintenance mode)"), NetSim.state(LHOST, "lhm"));
        assertEquals(List.of("=1", "setState(3|Down)"), NetSim.state(LHOST, "lhd"));
        assertEquals(FAILED, NetSim.state(LHOST, "lh"));  // no row of its own
        assertEquals(FAILED, NetSim.state(LHOST, "LH1"));
    }

    @Test
    void propertiesAreAddressesDefaultMasterAndDiskGroups() {
        assertEquals(List.of("=1", "setProperty(35|10.1.0.1, 10.1.0.2)", sim.name("setProperty(2|@local)"),
                             "setProperty(12|dg1, dg2)"),
                     NetSim.props(LHOST, "lh1"));
        assertEquals(List.of("=1", "setProperty(35|10.1.0.10)", "setProperty(2|alpha)", "setProperty(12|dg10)"),
                     NetSim.props(LHOST, "lh10"));
        // An IP name without an address fails the query; so does a host
        // without a LOGHOST row.
        assertEquals(FAILED, NetSim.props(LHOST, "lhx"));
        assertEquals(FAILED, NetSim.props(LHOST, "lh2"));
    }

    @Test
    void primariesAreTheNodeListAndTheCurrentMaster() {
        assertEquals(List.of("=1", sim.name("addPrimary(5|@local)"), "addPrimary(5|alpha)",
                             sim.name("setCurrentPrimary(5|@local)")),
                     primaries("lh1"));
        // The first member of the node list masters lh10; its list ends in
        // an empty name.
        assertEquals(List.of("=1", "addPrimary(5|alpha)", sim.name("addPrimary(5|@local)"), "addPrimary(5|)",
                             "setCurrentPrimary(5|alpha)"),
                     primaries("lh10"));
        // No node masters lhd: no current primary.
        assertEquals(List.of("=1", "addPrimary(5|beta)", "addPrimary(5|alpha)"), primaries("lhd"));
        assertEquals(FAILED, primaries("nosuch"));
    }

    @Test
    void affiliatesAreTheInstancesOfItsOwnDataServices() {
        // Each instance once, in the order of the host's LOGHOST_DS rows.
        assertEquals(List.of("=1", "addAffiliate(3|lh1.ORACLE.ora1)", "addAffiliate(3|lh1.HTTP.web1)",
                             "addAffiliate(3|lh1.SAP.sap1)", "addAffiliate(3|lh1.NFS.lh1)"),
                     affiliates("lh1"));
        assertEquals(List.of("=1", "addAffiliate(3|lh10.ORACLE.ora10)"), affiliates("lh10"));
        assertEquals(NOTHING, affiliates("lhm"));
        // lhx carries SAP, which has no instance on it.
        assertEquals(NOTHING, affiliates("lhx"));
    }

    @Test
    void affiliatesFailWhenAnInstanceListCannotBeRead() {
        NetSim.shape(SHAPE.replace("\"hadsconf\": {}", "\"hadsconf\": {\"SAP\": false}")).use();
        assertEquals(FAILED, affiliates("lh1"));
        assertEquals(List.of("=1", "addAffiliate(3|lh10.ORACLE.ora10)"), affiliates("lh10"));
    }

    @Test
    void noChildrenNothingMasteredAndNothingIsAChild() {
        assertEquals(FAILED, NetSim.childTypes(LHOST, "lh1"));  // a count of 0 makes no callback
        assertEquals(NOTHING, NetSim.children(LHOST, "lh1"));
        assertEquals(NOTHING, NetSim.ask(LHOST, "lh1", ORVResource::queryPossiblyMastered));
        for (int childType : new int[] {3, 5, 6}) {
            assertEquals(FAILED, NetSim.isChild(LHOST, "lh1", childType, "lh1.ORACLE.ora1"));
        }
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void oddNamesFailWithoutACallback() {
        for (String name : List.of("", "lh1:", "lh1'; touch /tmp/x #", "\u00e9\u0000lh1")) {
            assertEquals(FAILED, NetSim.state(LHOST, name), name);
            assertEquals(FAILED, NetSim.props(LHOST, name), name);
            assertEquals(FAILED, primaries(name), name);
            assertEquals(NOTHING, affiliates(name), name);
        }
    }
}
