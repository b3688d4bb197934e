package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.console.walk.Providers.Query;
import com.quoin.orv.console.walk.ResourceNames;
import com.quoin.orv.console.walk.TreeWalker;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CompletableFuture;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/**
 * {@code console watch} on a generated cluster whose fake answers change
 * between the walks: a node leaves, then a logical host moves and an adapter
 * fails over, with a log message sent in between. The change lines are
 * compared with what the native queries answer in this JVM before and after
 * each change, and the message's line comes between the two groups.
 */
class ConsoleWatchTest {
    static final String MAP = "QTRXcluster.vlk.vlkd\t1001\tadapter ([0-9]+)$0 on (.*)$1\n";
    /** Each wait for a line of the console; a walk of this cluster takes some seconds. */
    static final long WAIT_SECONDS = ConsoleProcess.WAIT_SECONDS;

    /** A console started in its own JVM whose standard output is read line by line as it comes. */
    static final class Lines implements AutoCloseable {
        final Process process;
        final BlockingQueue<String> queue = new LinkedBlockingQueue<>();
        final Path err;

        Lines(SimCluster sim, String... args) throws IOException {
            List<String> cmd = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                    "-Xcheck:jni", "-cp", Path.of(TestEnv.buildDir(), "java", "classes").toString(),
                    "-Dorvadm.library=" + System.getProperty("orvadm.library"), "com.quoin.orv.console.Console"));
            cmd.addAll(List.of(args));
            err = Files.createTempFile("orvadm-watch", ".err");
            ProcessBuilder pb = new ProcessBuilder(cmd).redirectError(err.toFile());
            pb.environment().put("ORVADM_ROOT", sim.root().toString());
            pb.environment().put("PATH", sim.root().resolve("sim/bin") + ":" + System.getenv("PATH"));
            process = pb.start();
            Thread t = new Thread(() -> {
                try (BufferedReader r = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
                    for (String line; (line = r.readLine()) != null; ) queue.add(line);
                } catch (IOException e) {
                    // the process ended
                }
            });
            t.setDaemon(true);
            t.start();
        }

        /** The next line of watch (a JSON object; the library's own lines are passed over), overrun notes passed over when asked. */
        String next(boolean skipOverruns, List<String> skipped) throws Exception {
            while (true) {
                String line = queue.poll(WAIT_SECONDS, TimeUnit.SECONDS);
                if (line == null) throw new AssertionError("no line from the console; skipped " + skipped + "\n" + stderr());
                if (line.contains("WARNING")) throw new AssertionError("the console's JVM warned: " + line);
                if (!line.startsWith("{") || skipOverruns && line.contains("\"kind\":\"overran\"")) {
                    skipped.add(line);
                    continue;
                }
                return line;
            }
        }

        void signal(String name) throws Exception {
            assertEquals(0, new ProcessBuilder("kill", "-" + name, Long.toString(process.pid())).start().waitFor());
        }

        String stderr() throws IOException { return new String(Files.readAllBytes(err), StandardCharsets.UTF_8); }

        @Override
        public void close() throws IOException {
            process.destroyForcibly();
            Files.deleteIfExists(err);
        }
    }

    /** The state text, current primary and membership of each resource, as the native queries answer them. */
    record Seen(int type, String name, Integer code, String state, String primary) {}

    static Map<String, Seen> nativeWalk(SimCluster sim, String cluster) {
        sim.use();
        Map<String, Seen> out = new LinkedHashMap<>();
        for (TreeWalker.Visit v : TreeWalker.collect(new Ref(1, cluster, cluster), false)) {
            ORVResource r = v.resource();
            Integer st = v.result(Query.STATE);
            String state = st != null && st == 1
                    ? ResourceNames.state(r.stateCode) + (r.stateText == null || r.stateText.isEmpty() ? "" : ": " + r.stateText)
                    : null;
            Integer p = v.result(Query.PRIMARIES);
            String primary = p != null && p == 1 && r.currentPrimary != null ? r.currentPrimary.name() : null;
            out.putIfAbsent(v.ref().type() + "/" + v.ref().name(), new Seen(v.ref().type(), v.ref().name(), st != null && st == 1 ? r.stateCode : null, state, primary));
        }
        SimCluster.unuse();
        return out;
    }

    /** The change lines (without their time) that watch owes for the two native walks. */
    static List<Map<String, Object>> expectedChanges(Map<String, Seen> before, Map<String, Seen> after) {
        List<Map<String, Object>> out = new ArrayList<>();
        for (Seen now : after.values()) {
            Seen then = before.get(now.type() + "/" + now.name());
            if (then == null) {
                out.add(change("appeared", now, null, now.state()));
                continue;
            }
            boolean wasMember = Objects.equals(then.code(), 1), isMember = Objects.equals(now.code(), 1);
            if (now.type() == 5 && wasMember != isMember) out.add(change(isMember ? "joined" : "left", now, then.state(), now.state()));
            else if (!Objects.equals(then.state(), now.state())) out.add(change("state", now, then.state(), now.state()));
            if (!Objects.equals(then.primary(), now.primary())) out.add(change("primary", now, then.primary(), now.primary()));
        }
        for (Seen then : before.values())
            if (!after.containsKey(then.type() + "/" + then.name())) out.add(change("disappeared", then, then.state(), null));
        out.sort(ORDER);
        return out;
    }

    static final Comparator<Map<String, Object>> ORDER =
            Comparator.comparing((Map<String, Object> m) -> (String) m.get("name")).thenComparing(m -> (String) m.get("kind"));

    static Map<String, Object> change(String kind, Seen r, String from, String to) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("kind", kind);
        m.put("type", (long) r.type());
        m.put("typeName", ResourceNames.type(r.type()));
        m.put("name", r.name());
        m.put("from", from);
        m.put("to", to);
        return m;
    }

    @SuppressWarnings("unchecked")
    static Map<String, Object> parse(String line) {
        Map<String, Object> m = new LinkedHashMap<>((Map<String, Object>) Json.parse(line));
        assertTrue(((String) m.remove("time")).matches("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"), line);
        return m;
    }

    /** Reads change lines until there are as many as expected, and compares them in one order. */
    static void assertChanges(Lines watch, List<Map<String, Object>> expected, List<String> skipped) throws Exception {
        assertFalse(expected.isEmpty(), "the fixture changed nothing");
        List<Map<String, Object>> got = new ArrayList<>();
        while (got.size() < expected.size()) got.add(parse(watch.next(true, skipped)));
        got.sort(ORDER);
        assertEquals(expected, got);
    }

    static SimCluster cluster() {
        SimCluster sim = SimCluster.generate("--nodes", "3", "--no-switches", "--lhost", "lh1:0,1", "--lh-master", "lh1=@local");
        sim.write(SyslogConsoleTest.MAP_PATH, MAP);
        sim.write("dev/.keep", "");
        // One command of every walk answers late, so that a walk takes longer
        // than the 0.5 s period of the watch below and overruns it.
        sim.nodeOutput(sim.localNode(), "afgstat-l.hang", "0.7\n");
        return sim;
    }

    @Test
    void changesAndEventsComeOutInTheOrderTheyHappened() throws Exception {
        SimCluster sim = cluster();
        String local = sim.localNode();
        Map<String, Seen> s0 = nativeWalk(sim, "simcluster");
        List<String> skipped = new ArrayList<>();
        try (Lines watch = new Lines(sim, "watch", "--every", "0.5", "--json")) {
            Map<String, Object> started = parse(watch.next(false, skipped));
            assertEquals("started", started.get("kind"), started.toString());
            assertTrue(((String) started.get("message")).startsWith("watching simcluster: " + s0.size() + " resources"), started.toString());

            // node2 leaves the cluster.
            for (String n : List.of(local, "node1", "node2"))
                sim.nodeOutput(n, "membview.out", "membership: 0 1\ninterconnect0: up\ninterconnect1: up\n");
            Map<String, Seen> s1 = nativeWalk(sim, "simcluster");
            assertChanges(watch, expectedChanges(s0, s1), skipped);

            // A log message between the walks.
            SyslogTestSupport.run(List.of("logger", "-u", sim.root().resolve("dev/log").toString(), "-t", "vlkd",
                    "ID[QTRXcluster.vlk.vlkd.1001]: adapter 1 on node1"), new byte[0]);
            Map<String, Object> event = parse(watch.next(true, skipped));
            assertEquals("event", event.get("kind"), event.toString());
            Map<?, ?> decoded = (Map<?, ?>) event.get("event");
            assertEquals(List.of("QTRXcluster.vlk.vlkd", 1001L, "adapter 1 on node1", "scid1", "node1"),
                    List.of(decoded.get("resourceType"), decoded.get("messageNumber"), decoded.get("description"),
                            decoded.get("resourceName"), decoded.get("currentMaster")), event.toString());
            // The line names the adapter as the tree does: the node's private network controller.
            assertTrue(s1.values().stream().anyMatch(r -> r.name().equals("node1.scid1")), s1.keySet().toString());
            assertEquals("node1.scid1", event.get("resource"), event.toString());

            // lh1 moves to node1, and node1's adapter group fails over to qfe0.
            Path ccd = sim.root().resolve("etc/opt/QTRXcluster/conf/ccd.database");
            Files.writeString(ccd, Files.readString(ccd, StandardCharsets.ISO_8859_1)
                    .replace("LOGHOST_CM:lh1:" + local, "LOGHOST_CM:lh1:node1"), StandardCharsets.ISO_8859_1);
            sim.nodeOutput(local, "afgstat-sh-node1-c-nafo0.out", "OK\nadapters: hme0 qfe0\nqfe0\n");
            Map<String, Seen> s2 = nativeWalk(sim, "simcluster");
            List<Map<String, Object>> moved = expectedChanges(s1, s2);
            assertTrue(moved.stream().anyMatch(m -> m.get("kind").equals("primary") && "node1".equals(m.get("to"))), moved.toString());
            assertChanges(watch, moved, skipped);

            watch.signal("INT");
            Map<String, Object> stopped = parse(watch.next(true, skipped));
            assertEquals("stopped", stopped.get("kind"), stopped.toString());
            assertTrue(watch.process.waitFor(30, TimeUnit.SECONDS));
            assertTrue(skipped.stream().anyMatch(l -> l.contains("\"kind\":\"overran\"") && l.contains("longer than the 0.5 s period")),
                    skipped.toString());
            assertEquals(List.of(), leftOver(sim), "processes of the cluster's fake commands left running");
            String err = watch.stderr();
            assertFalse(err.contains("WARNING") || err.contains("Exception"), err);
        }
    }

    static final Pattern OVERRAN = Pattern.compile(
            "walk took ([0-9]+\\.[0-9]) s, longer than the 0\\.1 s period: from now on every ([0-9]+) s");

    /** The walks overrun the period: one line says so and stretches the period, and the walks after it fit. */
    @Test
    void anOverrunIsSaidOnceAndThePeriodFitsTheWalks() throws Exception {
        SimCluster sim = cluster();
        String local = sim.localNode();
        // Every walk of this cluster (a few dozen commands) takes longer than 0.1 s.
        ConsoleProcess.Running watch = ConsoleProcess.start(sim, Map.of(), "watch", "--json", "--every", "0.1");
        watch.awaitOutput("\"kind\":\"started\"");
        // Three more walks at the stretched period, each seen by the change it reports: node2 leaves, joins, leaves.
        String[] memberships = {"0 1", "0 1 2", "0 1"};
        String[] kinds = {"left", "joined", "left"};
        for (int i = 0; i < memberships.length; i++) {
            for (String n : List.of(local, "node1", "node2"))
                sim.nodeOutput(n, "membview.out", "membership: " + memberships[i] + "\ninterconnect0: up\ninterconnect1: up\n");
            int times = (int) java.util.Arrays.stream(kinds, 0, i + 1).filter(kinds[i]::equals).count();
            watch.awaitOutput("\"kind\":\"" + kinds[i] + "\",\"type\":5,\"typeName\":\"cluster node\",\"name\":\"node2\"", times);
        }
        watch.signal("TERM");
        ConsoleProcess.Result run = watch.finish();
        List<String> overruns = run.out().lines().filter(l -> l.contains("\"kind\":\"overran\"")).toList();
        assertEquals(1, overruns.size(), run.both());
        String message = (String) parse(overruns.get(0)).get("message");
        Matcher m = OVERRAN.matcher(message);
        assertTrue(m.matches(), message);
        double took = Double.parseDouble(m.group(1));
        assertEquals((long) Math.ceil(took) + 1, Long.parseLong(m.group(2)), message);
    }

    /**
     * A signal while a walk waits for a command that hangs: the command is ended, the walk (whose answers
     * that spoils) prints nothing, "watch stopped" is the only line after the signal, and nothing of the
     * cluster's commands is left running.
     */
    @Test
    void aSignalDuringAWalkPrintsNothingButWatchStopped() throws Exception {
        List<CompletableFuture<String>> runs = new ArrayList<>();
        for (String signal : List.of("TERM", "INT")) {
            runs.add(CompletableFuture.supplyAsync(() -> {
                try {
                    return stoppedDuringAWalk(signal);
                } catch (Exception e) {
                    throw new IllegalStateException(e);
                }
            }));
        }
        assertEquals(List.of(), runs.stream().map(CompletableFuture::join).filter(r -> r != null).toList());
    }

    /** Null when the watch stopped as it should on the signal, else what went wrong. */
    static String stoppedDuringAWalk(String signal) throws Exception {
        SimCluster sim = cluster();
        String local = sim.localNode();
        ConsoleProcess.Running watch = ConsoleProcess.start(sim, Map.of(), "watch", "--json", "--every", "0.5");
        watch.awaitOutput("\"kind\":\"started\"");
        // From the next walk on, the local node's status command hangs.
        sim.nodeOutput(local, "membview.hang", "3600\n");
        ConsoleProcess.awaitCondition(watch.process(), () -> {
            try {
                return leftOver(sim).stream().anyMatch(c -> c.contains("membview"));
            } catch (IOException e) {
                return false;
            }
        }, "a hanging membview", watch::printed);
        int before = watch.stdoutSoFar().length;
        watch.signal(signal);
        ConsoleProcess.Result run = watch.finish();
        String after = new String(run.stdout(), before, run.stdout().length - before, StandardCharsets.UTF_8);
        List<String> lines = after.lines().toList();
        String problem = null;
        if (run.status() != 128 + (signal.equals("TERM") ? 15 : 2)) problem = "status " + run.status();
        else if (lines.size() != 1 || !"stopped".equals(parse(lines.get(0)).get("kind"))) problem = "after the signal: " + lines;
        else if (!parse(lines.get(0)).get("message").equals("watch stopped")) problem = lines.get(0);
        else if (!leftOver(sim).isEmpty()) problem = "left running: " + leftOver(sim);
        return problem == null ? null : signal + ": " + problem + "\n" + run.both();
    }

    /** Processes still running whose command line names the cluster's root (read from /proc). */
    static List<String> leftOver(SimCluster sim) throws IOException {
        String root = sim.root().toString();
        List<String> out = new ArrayList<>();
        try (var dirs = Files.newDirectoryStream(Path.of("/proc"), "[0-9]*")) {
            for (Path d : dirs) {
                String cmd;
                try {
                    cmd = new String(Files.readAllBytes(d.resolve("cmdline")), StandardCharsets.UTF_8).replace('\0', ' ');
                } catch (IOException e) {
                    continue;  // ended meanwhile
                }
                if (cmd.contains(root)) out.add(cmd);
            }
        }
        return out;
    }
}
