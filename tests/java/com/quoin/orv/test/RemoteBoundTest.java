package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static com.quoin.orv.test.RemoteCommandsTest.DSI;
import static com.quoin.orv.test.RemoteCommandsTest.GROUP;
import static com.quoin.orv.test.RemoteCommandsTest.NODE;
import static com.quoin.orv.test.RemoteCommandsTest.PORT;
import static com.quoin.orv.test.RemoteCommandsTest.PRIVATE;
import static com.quoin.orv.test.RemoteCommandsTest.REPLICA;

import com.quoin.orv.admin.server.util.ORVResource;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * A frozen node: its kernel accepts the connection and nothing ever
 * answers, so rsh and rcp to it never end (the remote shells of the root are
 * replaced by ones that wait for ever for that node, leaving a child as a
 * stuck rsh does). Run in a JVM of its own with a limit of 2 s
 * (ORVADM_REMOTE_TIMEOUT). Each query that reaches the frozen node answers,
 * within the limit and a margin, exactly as the same query on the same
 * cluster with that node unreachable, says once which host did not answer,
 * and leaves no process behind; asked again at once it does not try the
 * host. A whole walk with the node frozen gives the walk of the cluster with
 * it unreachable, at most twice the limit (and a margin) slower than a
 * healthy walk.
 */
class RemoteBoundTest {
    static final int LIMIT = 2;

    static final String SHAPE = """
        {"pdbapps": 5,
         "nodes": [{"name": "@local", "pdb": "up"},
                   {"name": "%1$s", "pdb": "down", "afgconfig": ["nafo0 qfe1 hme1"], "interconnects": ["up", "down"],
                    "reachable": %2$s}],
         "logical_hosts": [{"name": "lhf", "nodes": ["%1$s"], "nfs": true, "nfs_status": "OK"}],
         "data_services": [{"name": "nfs"}]}""";

    @AfterAll
    static void leave() {
        SimCluster.unuse();
    }

    static void assertLimitIsSet() {
        assertEquals(String.valueOf(LIMIT), System.getenv("ORVADM_REMOTE_TIMEOUT"),
                     "this suite runs in a JVM whose environment sets the limit");
    }

    /** What the remote shells of a frozen root record: one pid a line, of each process they started. */
    static Path pids(SimCluster c) {
        return c.root().resolve("sim/frozen-pids");
    }

    /**
     * Replaces every remote shell and copy of the root by one that never ends for the node's names
     * (rsh HOST ..., rcp -p HOST:PATH DEST) and hands every other call to the fake it replaces.
     */
    static SimCluster freeze(SimCluster c, String node) {
        String pidFile = pids(c).toString().replace("'", "'\\''");
        String script = """
            #!/bin/sh
            case "$1" in %1$s|%1$s-priv) frozen=1 ;; esac
            case "$2" in %1$s:*|%1$s-priv:*) frozen=1 ;; esac
            [ -n "$frozen" ] || exec "$0.real" "$@"
            echo $$ >> '%2$s'
            sleep 3600 &
            echo $! >> '%2$s'
            wait
            """.formatted(node, pidFile);
        try {
            for (String p : List.of("sim/bin/rsh", "usr/bin/rsh", "bin/rsh", "sim/bin/rcp", "usr/bin/rcp", "bin/rcp")) {
                Path shell = c.root().resolve(p);
                Files.move(shell, Path.of(shell + ".real"));
                Files.writeString(shell, script, StandardCharsets.UTF_8);
                Files.setPosixFilePermissions(shell, PosixFilePermissions.fromString("rwxr-xr-x"));
            }
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
        return c;
    }

    static List<Long> startedPids(SimCluster c) {
        try {
            Path p = pids(c);
            if (!Files.exists(p)) return List.of();
            return Files.readAllLines(p).stream().map(Long::parseLong).toList();
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    /** Waits up to a few seconds for each process to be gone (an orphan is reaped by whoever adopts it). */
    static void assertAllGone(List<Long> pids) throws InterruptedException {
        for (int i = 0; i < 300; i++) {
            if (pids.stream().noneMatch(RemoteBoundTest::running)) return;
            Thread.sleep(10);
        }
        assertTrue(false, "left running: " + pids.stream().filter(RemoteBoundTest::running).toList());
    }

    static boolean running(long pid) {
        try {
            String stat = Files.readString(Path.of("/proc/" + pid + "/stat"));
            return stat.charAt(stat.lastIndexOf(')') + 2) != 'Z';
        } catch (IOException e) {
            return false;
        }
    }

    static String timeoutLine(String host) {
        return "printed ORV:: remote host " + host + " did not answer within " + LIMIT
               + " s: answered as unreachable for " + 3 * LIMIT + " s.";
    }

    /** Each query that reaches the node, the host it reaches, and a node name of its own. */
    static Stream<Arguments> queries() {
        return Stream.of(
            Arguments.of(NODE, "f1", "%s", "children", "f1-priv"),            // rsh on PATH: failover groups
            Arguments.of(PORT, "f2", "0.1", "state", "f2-priv"),              // rsh on PATH: SCI link
            Arguments.of(GROUP, "f3", "%s.nafo0", "children", "f3-priv"),     // /usr/bin/rsh: afgconfig
            Arguments.of(REPLICA, "f4", "%s.OPS", "state", "f4"),             // /usr/bin/rsh: database check
            Arguments.of(PRIVATE, "f5", "%s.scid1", "state", "f5-priv"),      // /bin/rsh: interconnect
            Arguments.of(DSI, "f6", "lhf.NFS.lhf", "state", "f6-priv"));      // rcp: the NFS status file
    }

    /** The answer, with the root and the unique part of a temporary file's name made the same in every run. */
    static List<String> ask(SimCluster c, int type, String name, String query) {
        return DsCalls.ask(type, name, query.equals("state") ? ORVResource::queryState : ORVResource::queryChildren)
                .stream().map(l -> anyRoot(c, l)).toList();
    }

    static String anyRoot(SimCluster c, String text) {
        return text.replace(c.root().toString(), "ROOT").replaceAll("remote_stat[A-Za-z0-9]{6}", "remote_statXXXXXX");
    }

    @ParameterizedTest(name = "{0} {2} {3}")
    @MethodSource("queries")
    void aQueryThatReachesAFrozenNodeAnswersAsForAnUnreachableOneWithinTheLimit(
            int type, String node, String pattern, String query, String host) throws InterruptedException {
        assertLimitIsSet();
        String name = pattern.formatted(node);
        SimCluster unreachable = SimCluster.generate("--shape-json", SHAPE.formatted(node, "false")).use();
        List<String> want = ask(unreachable, type, name, query);

        SimCluster frozen = freeze(SimCluster.generate("--shape-json", SHAPE.formatted(node, "true")), node).use();
        int childrenBefore = TestEnv.childProcesses();
        long start = System.nanoTime();
        List<String> got = ask(frozen, type, name, query);
        double seconds = (System.nanoTime() - start) / 1e9;

        List<String> withoutLine = new ArrayList<>(got);
        assertTrue(withoutLine.remove(timeoutLine(host)), got.toString());
        assertEquals(want, withoutLine);
        assertTrue(seconds >= LIMIT - 0.1 && seconds < LIMIT + 3, "took " + seconds + " s");
        List<Long> started = startedPids(frozen);
        assertEquals(2, started.size(), started.toString());
        assertAllGone(started);
        assertEquals(childrenBefore, TestEnv.childProcesses());

        // At once again: the host is not tried, the answer is the unreachable one, with no line.
        assertEquals(want, ask(frozen, type, name, query));
        assertEquals(started, startedPids(frozen));
    }

    /** The tree document of a walk, with the time it took. */
    record Walk(String tree, double seconds, String out) {}

    /** The walk of {@code tree --all --json}: its tree (the root's path made the same), its time, what it printed. */
    static Walk walk(SimCluster c) {
        Path doc = c.root().resolve("tree.json");
        long start = System.nanoTime();
        ConsoleProcess.Result r = ConsoleProcess.start(c, Map.of(), "tree", "--all", "--json", "--out",
                                                       doc.toString()).finish();
        double seconds = (System.nanoTime() - start) / 1e9;
        assertEquals(0, r.status(), r.both());
        try {
            Map<?, ?> top = (Map<?, ?>) Json.parse(Files.readString(doc, StandardCharsets.ISO_8859_1));
            return new Walk(anyRoot(c, top.get("tree").toString()), seconds, r.both());
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    static final String DEMO = Path.of(TestEnv.sourceDir(), "sim", "demo.json").toString();

    @Test
    void aWalkWithAFrozenNodeIsTheWalkWithItUnreachableAndAtMostTwiceTheLimitSlower()
            throws InterruptedException {
        assertLimitIsSet();
        Walk healthy = walk(SimCluster.generate("--shape", DEMO));
        Walk unreachable = walk(SimCluster.generate("--shape", DEMO, "--unreachable", "phys-beta"));
        SimCluster frozenRoot = freeze(SimCluster.generate("--shape", DEMO), "phys-beta");
        Walk frozen = walk(frozenRoot);

        assertEquals(unreachable.tree(), frozen.tree(), frozen.out());
        assertTrue(frozen.seconds() < healthy.seconds() + 2 * LIMIT + 3,
                   "healthy " + healthy.seconds() + " s, frozen " + frozen.seconds() + " s");
        assertTrue(frozen.out().contains("ORV:: remote host phys-beta-priv did not answer within 2 s"), frozen.out());
        List<Long> started = startedPids(frozenRoot);
        assertTrue(!started.isEmpty());
        assertAllGone(started);
    }
}
