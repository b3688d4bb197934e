package com.quoin.orv.test;

import static com.quoin.orv.test.NetSim.FAILED;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;

/**
 * The state of a data-service instance (type 3) through the bridge, for each
 * kind and each finding: database instances through instquery, the process
 * monitor's kinds through procwatch on the current master, NFS from the
 * status file read locally or copied from the master; the data service's own
 * state first. Every value reaches a command as one argument.
 */
class InstanceStateTest {
    static final int DSI = 3;
    static final String ODD_LH = "lh/5'$(x)";

    static final String SHAPE = """
        {"nodes": [{"name": "@local"}, {"name": "alpha"}, {"name": "gamma", "reachable": false},
                   {"name": "delta", "hahost": false}],
         "logical_hosts": [
           {"name": "lh1", "nodes": ["@local", "alpha"], "nfs": true, "nfs_status": "ok"},
           {"name": "lh2", "nodes": ["alpha"], "nfs": true, "nfs_status": "NotOk"},
           {"name": "lh3", "nodes": ["alpha"], "nfs": true, "nfs_status": "OK  "},
           {"name": "lh4", "nodes": ["alpha"], "nfs": true, "nfs_status": null},
           {"name": "lhg", "nodes": ["gamma"], "nfs": true},
           {"name": "lhn", "nodes": ["alpha"], "master": "nosuchnode", "nfs": true},
           {"name": "lhh", "nodes": ["delta"], "nfs": true},
           {"name": "lhm", "nodes": ["alpha"], "maintenance": true, "nfs": true},
           {"name": "lhd", "nodes": ["alpha"], "master": false, "nfs": true},
           {"name": "%s", "nodes": ["alpha"], "nfs": true, "nfs_status": "OK"}],
         "data_services": [{"name": "oracle"}, {"name": "ha-sybase", "state": "off"},
                           {"name": "informix", "state": null}, {"name": "nsmail"}, {"name": "nshttp"},
                           {"name": "sap"}, {"name": "nfs"}],
         "instances": [
           {"ds": "oracle", "name": "ora1", "lh": "lh1"},
           {"ds": "oracle", "name": "ora2", "lh": "lh1", "state": "down"},
           {"ds": "oracle", "name": "ora3", "lh": "lh1", "state": "unknown"},
           {"ds": "oracle", "name": "ora4", "lh": "lh1", "state": []},
           {"ds": "oracle", "name": "ora5", "lh": "lh2", "state": ["ora5 ONLINE, going OFFLINE", "ONLINE"]},
           {"ds": "sybase", "name": "syb1", "lh": "lh1"},
           {"ds": "informix", "name": "inf1", "lh": "lh1"},
           {"ds": "nsmail", "name": "mail1", "lh": "lh1"},
           {"ds": "nsmail", "name": "mail2", "lh": "lh2", "state": "down"},
           {"ds": "nsmail", "name": "mail3", "lh": "lh1", "state": "unknown"},
           {"ds": "nshttp", "name": "web1", "lh": "lhd"},
           {"ds": "sap", "name": "sap1", "lh": "lh2"}]}""".formatted(ODD_LH.replace("\\", "\\\\"));

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape(SHAPE);

    /** Every temporary file of a query is gone once it has answered. */
    @AfterEach
    void nothingLeftBehind() throws IOException {
        try (Stream<Path> left = Files.list(sim.cluster.root().resolve("tmp"))) {
            assertEquals(List.of(), left.toList());
        }
    }

    static List<String> state(String name) {
        return DsCalls.state(DSI, name);
    }

    static List<String> is(int code, String text) {
        return List.of("=1", "setState(" + code + "|" + text + ")");
    }

    static final List<String> UP = is(1, "Up");
    static final List<String> DOWN = is(2, "Down");
    static final List<String> UNKNOWN = is(6, "Unknown");

    @Test
    void databaseInstancesAskTheStatusCommand() {
        assertEquals(UP, state("lh1.ORACLE.ora1"));
        assertEquals(List.of(new SimCluster.Call("instquery", sim.local, List.of("-h", "lh1", "-i", "ora1", "-s", "oracle"))),
                     sim.runs());
        assertEquals(DOWN, state("lh1.ORACLE.ora2"));
        assertEquals(UNKNOWN, state("lh1.ORACLE.ora3"));  // neither word
        assertEquals(UNKNOWN, state("lh1.ORACLE.ora4"));  // no line
        assertEquals(DOWN, state("lh2.ORACLE.ora5"));     // the first line decides; OFFLINE wins
        assertEquals(UNKNOWN, state("lh1.ORACLE.nosuch"));
    }

    @Test
    void theDataServicesStateComesFirst() {
        // Sybase is off: down, and nothing is asked.
        assertEquals(DOWN, state("lh1.SYBASE.syb1"));
        // Informix has no state row: unknown, and nothing is asked.
        assertEquals(UNKNOWN, state("lh1.INFORMIX.inf1"));
        assertEquals(List.of(), sim.runs());
        NetSim off = NetSim.shape(SHAPE, "--ds-state", "nfs=off", "--ds-state", "nsmail=none").use();
        assertEquals(DOWN, state("lh1.NFS.lh1"));
        assertEquals(DOWN, state("lh2.NFS.lh2"));
        assertEquals(UNKNOWN, state("lh1.MAIL.mail1"));
        assertEquals(List.of(), off.runs());
        sim.use();
    }

    @Test
    void otherKindsAskTheProcessMonitorOnTheCurrentMaster() {
        assertEquals(UP, state("lh1.MAIL.mail1"));
        assertEquals(List.of(new SimCluster.Call("procwatch", sim.local, List.of("-q", "mail1", "-h", sim.local))),
                     sim.runs());
        sim.clearLog();
        assertEquals(DOWN, state("lh2.MAIL.mail2"));
        assertEquals(List.of(new SimCluster.Call("procwatch", sim.local, List.of("-q", "mail2", "-h", "alpha"))),
                     sim.runs());
        assertEquals(UNKNOWN, state("lh1.MAIL.mail3"));  // exit status 2
        assertEquals(UP, state("lh2.SAP.sap1"));
        sim.clearLog();
        // No current master: unknown, nothing run.
        assertEquals(UNKNOWN, state("lhd.HTTP.web1"));
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void valuesReachTheCommandsAsOneArgumentEach() {
        String hostile = "x' ; touch pwned ; echo '$(touch pwned2)`touch pwned3`";
        assertEquals(UNKNOWN, state("lh1.ORACLE." + hostile));
        // The fake process monitor knows no such instance and exits 0.
        assertEquals(UP, state("lh1.MAIL." + hostile));
        assertEquals(List.of(new SimCluster.Call("instquery", sim.local, List.of("-h", "lh1", "-i", hostile, "-s", "oracle")),
                             new SimCluster.Call("procwatch", sim.local, List.of("-q", hostile, "-h", sim.local))),
                     sim.runs());
        for (String f : List.of("pwned", "pwned2", "pwned3")) {
            assertFalse(Files.exists(Path.of(f)), f);
            assertFalse(Files.exists(sim.cluster.root().resolve(f)), f);
        }
    }

    @Test
    void nfsReadsTheLocalStatusFile() {
        assertEquals(is(1, "Ok"), state("lh1.NFS.lh1"));  // "ok" in any case
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void nfsCopiesTheStatusFileFromAnotherMaster() {
        assertEquals(is(2, "Not Ok"), state("lh2.NFS.lh2"));
        List<SimCluster.Call> runs = sim.runs();
        assertEquals(2, runs.size());
        // rcp here, with the path as it stands (plain characters: scp as rcp
        // reads it too); the master's shell then reads it back as one word
        // for its side of the copy.
        String status = sim.cluster.root() + "/var/opt/QTRXcluster/fm/fmstatus/nfs/lh2/status";
        SimCluster.Call rcp = runs.get(0);
        assertEquals("rcp", rcp.cmd());
        assertEquals(sim.local, rcp.node());
        assertEquals(List.of("-p", "alpha-priv:" + status), rcp.argv().subList(0, 2));
        assertTrue(rcp.argv().get(2).startsWith(sim.cluster.root() + "/tmp/lh2_nfs.remote_stat"), rcp.argv().get(2));
        assertEquals(new SimCluster.Call("rcp", "alpha", List.of("-f", status)), runs.get(1));
        // Further text on the line: unknown.
        assertEquals(UNKNOWN, state("lh3.NFS.lh3"));
        // An odd logical host name makes a safe temporary name.
        assertEquals(is(1, "Ok"), state("lh/5'$(x).NFS.x"));
        assertTrue(sim.runs().get(4).argv().get(2).startsWith(sim.cluster.root() + "/tmp/lh%2F5%27%24%28x%29_nfs."));
    }

    @Test
    void nfsDifficultiesAreUnknownWithTheirMessages() {
        String cantRead = "printed dsistate:     \t    \t    \tget_nfs_state() -- can't read the file -- "
                          + sim.cluster.root() + "/tmp/";
        for (String lh : List.of("lh4", "lhg")) {  // no status file; master unreachable
            List<String> got = state(lh + ".NFS." + lh);
            assertEquals(UNKNOWN, got.subList(0, 2), lh);
            assertEquals(3, got.size(), lh);
            assertTrue(got.get(2).startsWith(cantRead + lh + "_nfs.remote_stat"), got.get(2));
        }
        assertEquals(List.of("=1", "setState(6|Unknown)", "printed dsistate: get_nfs_state() - err. getting node id."),
                     state("lhn.NFS.lhn"));
        assertEquals(List.of("=1", "setState(6|Unknown)", "printed dsistate: get_nfs_state() - err. getting ip addr."),
                     state("lhh.NFS.lhh"));
        assertEquals(List.of("=1", "setState(6|Unknown)",
                             "printed dsistate: get_nfs_state() - error getting state for lh lh9."),
                     state("lh9.NFS.lh9"));
    }

    @Test
    void nfsOfAHostInMaintenanceOrDownIsNotOk() {
        assertEquals(is(2, "Not Ok"), state("lhm.NFS.lhm"));
        assertEquals(is(2, "Not Ok"), state("lhd.NFS.lhd"));
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void namesThatDoNotSplitOrClassifyFail() {
        for (String name : List.of("lh1.NFS", "lh1", "", "lh1.WEB.x", ".NFS.lh1")) {
            assertEquals(FAILED, state(name), name);
        }
        assertEquals(List.of(), sim.runs());
    }
}
