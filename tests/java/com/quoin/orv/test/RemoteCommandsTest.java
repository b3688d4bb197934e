package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quoin.orv.admin.server.util.ORVResource;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Every query that starts a command on another node (rsh by name and at
 * /usr/bin/rsh and /bin/rsh, rcp of the NFS status file), with hostile text
 * where a value enters the line: an installation root holding quotes,
 * blanks and command substitutions, a logical host name that the other
 * node's shell would run, and host values that are no plain host name or
 * address (a leading "-", a ':' that would end rcp's host, a '/' that makes
 * rcp copy locally, user@host, blanks, control characters), which are
 * refused and answered as a host that cannot be reached.
 */
class RemoteCommandsTest {
    static final int DSI = 3;
    static final int NODE = 5;
    static final int GROUP = 11;
    static final int PRIVATE = 12;
    static final int PORT = 14;
    static final int REPLICA = 15;

    /** Each marker is a file that a shell creates if it runs the text. */
    static final List<String> MARKERS = List.of("pL1", "qL1", "rL1", "sL1", "PWNED", "PWNED2", "hM1", "hM2", "hM3");
    static final String HOSTILE_LH = "L1'$(>pL1)'`>qL1`;>rL1;\"$(>sL1)\"";
    static final String HOSTILE_ROOT = "orvadm q'b $(>PWNED)`>PWNED2`;";

    // alpha is a member reached through the remote shell on its HA host
    // address, and masters the logical host.
    static final String SHAPE = """
        {"pdbapps": 5,
         "nodes": [{"name": "@local", "pdb": "up"},
                   {"name": "alpha", "pdb": "down", "afgconfig": ["nafo0 qfe1 hme1"], "interconnects": ["up", "down"]}],
         "logical_hosts": [{"name": "%s", "nodes": ["alpha"], "nfs": true, "nfs_status": "OK"}],
         "data_services": [{"name": "nfs"}]}""".formatted(json(HOSTILE_LH));

    static String json(String s) {
        StringBuilder b = new StringBuilder();
        for (char c : s.replace("\\", "\\\\").replace("\"", "\\\"").toCharArray()) {
            if (c < 0x20) b.append("\\u%04x".formatted((int) c));
            else b.append(c);
        }
        return b.toString();
    }

    @AfterAll
    static void leave() {
        SimCluster.unuse();
    }

    static void assertNoMarkers(SimCluster c) {
        for (String m : MARKERS) {
            assertFalse(Files.exists(Path.of(m)), m);
            assertFalse(Files.exists(c.root().resolve(m)), m);
            assertFalse(Files.exists(c.root().resolve("tmp").resolve(m)), m);
        }
    }

    /** The queries that reach alpha, with the answer each gives. */
    static Stream<Arguments> remoteQueries() {
        String nfs = HOSTILE_LH + ".NFS." + HOSTILE_LH;
        return Stream.of(
            // rsh found on PATH: the node's failover groups, its SCI link.
            Arguments.of(NODE, "alpha", "children", List.of("=1", "createChildResource(11|alpha.nafo0|nafo0)",
                    "createChildResource(12|alpha.scid0|scid0)", "createChildResource(12|alpha.scid1|scid1)"),
                    "afgstat"),
            Arguments.of(PORT, "0.1", "state", List.of("=1", "setState(1|SCI port operational)"), "linkscan"),
            // /usr/bin/rsh: the public network's configuration file, the parallel database check.
            Arguments.of(GROUP, "alpha.nafo0", "children", List.of("=1",
                    "createChildResource(16|alpha.nafo0.qfe1|qfe1)", "createChildResource(16|alpha.nafo0.hme1|hme1)"),
                    "rsh"),
            Arguments.of(REPLICA, "alpha.OPS", "state", List.of("=1", "setState(2|Down)"), "pgauge1"),
            // /bin/rsh: the private network's status command.
            Arguments.of(PRIVATE, "alpha.scid1", "state", List.of("=1", "setState(2|down)"), "membview"),
            // rcp of the status file of a logical host that alpha masters.
            Arguments.of(DSI, nfs, "state", List.of("=1", "setState(1|Ok)"), "rcp"));
    }

    static List<String> ask(int type, String name, String query) {
        return DsCalls.ask(type, name, switch (query) {
            case "state" -> ORVResource::queryState;
            case "children" -> ORVResource::queryChildren;
            default -> throw new IllegalArgumentException(query);
        });
    }

    static SimCluster plain;
    static SimCluster hostileRoot;

    static SimCluster cluster(boolean hostile) {
        if (plain == null) {
            plain = SimCluster.generate("--shape-json", SHAPE);
            hostileRoot = SimCluster.generateIn(HOSTILE_ROOT, "--shape-json", SHAPE);
        }
        return hostile ? hostileRoot : plain;
    }

    @ParameterizedTest(name = "{0} {1} {2}, hostile root {5}")
    @MethodSource("remoteArguments")
    void aQueryOnAnotherNodeGetsItsAnswerUnderAnyRootAndRunsNoText(int type, String name, String query,
                                                                    List<String> expected, String ranOnAlpha,
                                                                    boolean hostile) {
        SimCluster c = cluster(hostile).use();
        c.clearCalls();
        assertEquals(expected, ask(type, name, query));
        // The command reached the other node: it ran there (the remote shell's
        // cat is not logged: the answer holds alpha's own adapters, and the
        // remote shell was asked for alpha).
        assertTrue(c.calls().stream().anyMatch(r -> r.cmd().equals(ranOnAlpha) && (r.node().equals("alpha")
                   || ranOnAlpha.equals("rsh") && r.argv().get(0).equals("alpha-priv"))), c.calls().toString());
        assertNoMarkers(c);
    }

    static Stream<Arguments> remoteArguments() {
        return remoteQueries().flatMap(a -> Stream.of(true, false).map(h -> {
            List<Object> args = new ArrayList<>(List.of(a.get()));
            args.add(h);
            return Arguments.of(args.toArray());
        }));
    }

    @Test
    void theStatusFilePathReachesTheOtherNodesShellAsOneWord() {
        SimCluster c = cluster(true).use();
        c.clearCalls();
        ask(DSI, HOSTILE_LH + ".NFS." + HOSTILE_LH, "state");
        String status = c.root() + "/var/opt/QTRXcluster/fm/fmstatus/nfs/" + HOSTILE_LH + "/status";
        List<SimCluster.Call> runs = c.calls("rcp");
        assertEquals(2, runs.size(), runs.toString());
        // Here: HOST:PATH as one word, PATH quoted for the other node's shell.
        assertEquals(c.localNode(), runs.get(0).node());
        assertEquals(List.of("-p", "alpha-priv:'" + status.replace("'", "'\\''") + "'"),
                     runs.get(0).argv().subList(0, 2));
        // There: its shell read the path back as exactly one word.
        assertEquals(new SimCluster.Call("rcp", "alpha", List.of("-f", status)), runs.get(1));
    }

    // Host values that begin with "-": a member named "-lroot" whose HA host
    // address is an ssh option, and a node "-n" that is not a member (reached
    // under its own name). The reference cluster has the same shape with
    // plain names, those nodes unreachable.
    static final String REFUSED_SHAPE = """
        {"pdbapps": 5,
         "nodes": [{"name": "@local"}, {"name": "alpha"},
                   {"name": "%s", "hahost": "%s", "reachable": %s},
                   {"name": "%s", "member": false, "reachable": %s}],
         "logical_hosts": [{"name": "lhx", "nodes": ["%s"], "nfs": true, "nfs_status": "OK"}],
         "data_services": [{"name": "nfs"}]}""";
    static final String[][] RENAMED = {{"-lroot", "xlroot"}, {"-oProxyCommand=>PWNED", "xlroot-priv"}, {"-n", "xn"}};

    static String shape(boolean refused) {
        String[] v = new String[RENAMED.length];
        for (int i = 0; i < RENAMED.length; i++) v[i] = RENAMED[i][refused ? 0 : 1];
        String reachable = refused ? "true" : "false";
        return REFUSED_SHAPE.formatted(v[0], v[1], reachable, v[2], reachable, v[0]);
    }


    /** The unique part of a temporary file's name, made the same in every run. */
    static String anyTempName(String line) {
        return line.replaceAll("remote_stat[A-Za-z0-9]{6}", "remote_statXXXXXX");
    }

    static Stream<Arguments> refusedQueries() {
        return Stream.of(
            Arguments.of(NODE, "-lroot", "children"),     // rsh: the HA host address
            Arguments.of(NODE, "-n", "children"),         // rsh: the name of a node that is not a member
            Arguments.of(PORT, "0.2", "state"),           // rsh: the HA host address, after alpha
            Arguments.of(GROUP, "-lroot.nafo0", "children"),  // /usr/bin/rsh: the HA host address
            Arguments.of(REPLICA, "-lroot.OPS", "state"),     // /usr/bin/rsh: the node name
            Arguments.of(PRIVATE, "-lroot.scid0", "state"),   // /bin/rsh: the HA host address
            Arguments.of(DSI, "lhx.NFS.lhx", "state"));       // rcp: the host of HOST:PATH
    }

    static SimCluster refused;
    static SimCluster unreachable;

    static final String REFUSAL = "printed ORV:: remote host %s refused: not a plain host name or address.";
    static final String REFUSAL_START = "printed ORV:: remote host";

    @ParameterizedTest(name = "{0} {1} {2}")
    @MethodSource("refusedQueries")
    void aHostBeginningWithADashIsRefusedAndAnsweredAsAnUnreachableOne(int type, String name, String query) {
        if (refused == null) {
            refused = SimCluster.generate("--shape-json", shape(true));
            unreachable = SimCluster.generate("--shape-json", shape(false));
        }
        assertRefusedAsUnreachable(refused, unreachable, RENAMED, type, name, query);
    }

    /**
     * Asks the query of the cluster whose host values are refused and of the
     * reference whose hosts have the plain names (renamed[i][1]) and cannot
     * be reached: the answers are the same but for the names, and each
     * remote command that the reference tried with a renamed host is one
     * refusal line, in order. No remote command starts with a refused host,
     * and no marker appears.
     */
    static void assertRefusedAsUnreachable(SimCluster refusedC, SimCluster reference, String[][] renamed, int type,
                                           String name, String query) {
        reference.use().clearCalls();
        List<String> want = ask(type, plainNames(name, renamed), query).stream().map(RemoteCommandsTest::anyTempName)
                                .toList();
        List<String> hosts = new ArrayList<>();
        for (SimCluster.Call r : reference.calls("rsh", "rcp")) {
            String host = r.cmd().equals("rcp") ? r.argv().get(1).split(":")[0] : r.argv().get(0);
            for (String[] rn : renamed) if (host.equals(rn[1])) hosts.add(REFUSAL.formatted(shown(rn[0])));
        }
        assertFalse(hosts.isEmpty(), "the query starts a remote command with a renamed host");

        refusedC.use().clearCalls();
        List<String> got = ask(type, name, query);
        List<String> refusals = got.stream().filter(l -> l.startsWith(REFUSAL_START)).toList();
        List<String> rest = got.stream().filter(l -> !l.startsWith(REFUSAL_START)).map(l -> plainNames(l, renamed))
                               .map(l -> l.replace(refusedC.root().toString(), reference.root().toString()))
                               .map(RemoteCommandsTest::anyTempName).toList();
        assertEquals(want, rest);
        assertEquals(hosts, refusals);
        // No remote command started with a refused host.
        List<String> bad = new ArrayList<>();
        for (String[] rn : renamed) bad.add(rn[0]);
        for (SimCluster.Call r : refusedC.calls("rsh", "rcp")) {
            String host = r.cmd().equals("rcp") ? r.argv().get(1) : r.argv().get(0);
            assertFalse(host.startsWith("-"), r.toString());
            for (String b : bad) assertFalse(host.startsWith(b + (r.cmd().equals("rcp") ? ":" : "")), r.toString());
        }
        assertNoMarkers(refusedC);
    }

    /** A host as the refusal line shows it: control characters as '?'. */
    static String shown(String host) {
        StringBuilder b = new StringBuilder();
        for (char c : host.toCharArray()) b.append(c < 0x20 || c == 0x7f ? '?' : c);
        return b.toString();
    }

    static String plainNames(String s, String[][] renamed) {
        for (String[] r : renamed) s = s.replace(r[0], r[1]);
        return s;
    }

    // HA host addresses that rsh or rcp would read as more than a host, each
    // that of a member h that masters the logical host lh. The simulated rsh
    // and rcp reach a node by exactly that text, so one that slipped through
    // would be run. alpha is a member reached as alpha-priv: the text after
    // rcp's first ':' would be run by its shell (hM1), a '/' before any ':'
    // makes rcp copy locally through this node's shell (hM2), a path after
    // the ':' copies another of its files.
    static final List<String> HOSTILE_HAHOSTS = List.of(
        "alpha-priv:;>hM1", "/&>hM2;", "x@alpha-priv", "alpha-priv:/etc/hostname alpha-priv", "alpha-priv b",
        "alpha\u0001priv;>hM3");

    static String hostileShape(String hahost, boolean reachable) {
        return """
            {"pdbapps": 5,
             "nodes": [{"name": "@local"}, {"name": "alpha"}, {"name": "h", "hahost": "%s", "reachable": %s}],
             "logical_hosts": [{"name": "lh", "nodes": ["h"], "nfs": true, "nfs_status": "OK"}],
             "data_services": [{"name": "nfs"}]}""".formatted(json(hahost), reachable);
    }

    static Stream<Arguments> hostileHahostQueries() {
        return HOSTILE_HAHOSTS.stream().flatMap(h -> Stream.of(
            Arguments.of(h, PORT, "0.2", "state"),          // rsh on each member's address in turn
            Arguments.of(h, NODE, "h", "children"),         // rsh
            Arguments.of(h, GROUP, "h.nafo0", "children"),  // /usr/bin/rsh
            Arguments.of(h, PRIVATE, "h.scid0", "state"),   // /bin/rsh
            Arguments.of(h, DSI, "lh.NFS.lh", "state")));   // rcp's HOST:PATH
    }

    static final java.util.Map<String, SimCluster> hostileHahosts = new java.util.HashMap<>();
    static SimCluster plainHahost;

    @ParameterizedTest(name = "{0}: {1} {2} {3}")
    @MethodSource("hostileHahostQueries")
    void anAddressThatIsNoPlainHostIsRefusedAndAnsweredAsAnUnreachableOne(String hahost, int type, String name,
                                                                          String query) {
        if (plainHahost == null) plainHahost = SimCluster.generate("--shape-json", hostileShape("h-priv", false));
        SimCluster c = hostileHahosts.computeIfAbsent(
            hahost, h -> SimCluster.generate("--shape-json", hostileShape(h, true)));
        assertRefusedAsUnreachable(c, plainHahost, new String[][] {{hahost, "h-priv"}}, type, name, query);
    }

    // The same values as node names, where a node name is the host: the
    // parallel database check runs on a member under its name, and a node
    // that is not a member is reached under its name.
    static String hostileNameShape(String name, boolean member) {
        return """
            {"pdbapps": 5,
             "nodes": [{"name": "@local"}, {"name": "alpha"},
                       {"name": "%s", "hahost": "h-priv", "member": %s, "reachable": %s}]}"""
            .formatted(json(name), member, !name.equals("h"));
    }

    static Stream<Arguments> hostileNameQueries() {
        return HOSTILE_HAHOSTS.stream().flatMap(h -> Stream.of(
            Arguments.of(h, true, REPLICA, h + ".OPS", "state"),  // /usr/bin/rsh on the node name
            Arguments.of(h, false, NODE, h, "children")));        // rsh on the node name
    }

    static final java.util.Map<String, SimCluster> hostileNames = new java.util.HashMap<>();

    @ParameterizedTest(name = "{0} member {1}: {2} {3} {4}")
    @MethodSource("hostileNameQueries")
    void aNodeNameThatIsNoPlainHostIsRefusedAndAnsweredAsAnUnreachableOne(String name, boolean member, int type,
                                                                          String resource, String query) {
        SimCluster c = hostileNames.computeIfAbsent(
            name + "/" + member, k -> SimCluster.generate("--shape-json", hostileNameShape(name, member)));
        SimCluster reference = hostileNames.computeIfAbsent(
            "h/" + member, k -> SimCluster.generate("--shape-json", hostileNameShape("h", member)));
        assertRefusedAsUnreachable(c, reference, new String[][] {{name, "h"}}, type, resource, query);
    }

    // An IPv6 literal is an address rsh takes, but in rcp's HOST:PATH its
    // first ':' would end the host.
    static final String IPV6_SHAPE = """
        {"nodes": [{"name": "@local"}, {"name": "six", "hahost": "::1"}, {"name": "four", "reachable": false}],
         "logical_hosts": [{"name": "lh6", "nodes": ["six"], "nfs": true, "nfs_status": "OK"},
                           {"name": "lh4", "nodes": ["four"], "nfs": true, "nfs_status": "OK"}],
         "data_services": [{"name": "nfs"}]}""";

    @Test
    void anIpv6AddressReachesRshButNeverRcp() {
        SimCluster c = SimCluster.generate("--shape-json", IPV6_SHAPE).use();
        // rsh: the node's groups come back from it, nothing is refused.
        c.clearCalls();
        List<String> children = ask(NODE, "six", "children");
        assertFalse(children.stream().anyMatch(l -> l.startsWith(REFUSAL_START)), children.toString());
        assertTrue(c.calls("rsh").stream().anyMatch(r -> r.argv().get(0).equals("::1") && r.node().equals(c.localNode())),
                   c.calls().toString());
        assertTrue(c.calls().stream().anyMatch(r -> r.cmd().equals("afgstat") && r.node().equals("six")),
                   c.calls().toString());
        // rcp: refused, and answered as a master that cannot be reached: as
        // lh4 is, whose master four is not reachable.
        c.clearCalls();
        List<String> six = ask(DSI, "lh6.NFS.lh6", "state");
        assertEquals(List.of(), c.calls("rcp"));
        List<String> four = ask(DSI, "lh4.NFS.lh4", "state").stream().map(l -> l.replace("lh4", "lh6"))
                                .map(RemoteCommandsTest::anyTempName).toList();
        assertEquals(List.of(REFUSAL.formatted("::1")), six.stream().filter(l -> l.startsWith(REFUSAL_START)).toList());
        assertEquals(four, six.stream().filter(l -> !l.startsWith(REFUSAL_START)).map(RemoteCommandsTest::anyTempName)
                              .toList());
    }
}
