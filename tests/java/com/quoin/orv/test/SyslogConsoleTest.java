package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * The console's event jobs, run as the administrator runs them (a JVM of
 * their own on a simulated cluster): "events" from a file and from the log
 * socket, and "check-map" on a map that is not installed.
 */
class SyslogConsoleTest {
    static final String MAP_PATH = "/opt/QTRXcluster/orvadm/lib/eventmap.dat";
    static final String INSTALLED = "QTRXcluster.vlk.vlkd\t1001\tadapter ([0-9]+)$0 on (.*)$1\n"
            + "QTRXcluster.vlk.vlkd\t1051\tadapter ([0-9]+)$0\n";

    private static SimCluster cluster;
    private static Path work;

    @BeforeAll
    static void generate() throws IOException {
        cluster = SimCluster.generate("--nodes", "3");
        cluster.write(MAP_PATH, INSTALLED);
        work = Files.createTempDirectory("orvadm-console");
    }

    /** Starts the console with the library pointed at the simulated cluster. */
    private static Process console(String... args) throws IOException {
        return console(cluster.root(), args);
    }

    private static Process console(Path root, String... args) throws IOException {
        List<String> cmd = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xcheck:jni", "-cp", Path.of(TestEnv.buildDir(), "java", "classes").toString(),
                "-Dorvadm.library=" + System.getProperty("orvadm.library"), "com.quoin.orv.console.Console"));
        cmd.addAll(List.of(args));
        ProcessBuilder pb = new ProcessBuilder(cmd).redirectErrorStream(true);
        Map<String, String> env = pb.environment();
        env.put("ORVADM_ROOT", root.toString());
        env.put("PATH", root.resolve("sim/bin") + ":" + System.getenv("PATH"));
        return pb.start();
    }

    private static String finish(Process p, int status) throws IOException, InterruptedException {
        p.getOutputStream().close();
        ConsoleProcess.Collector collected = new ConsoleProcess.Collector(p.getInputStream());
        int got = ConsoleProcess.await(p, collected, () -> new String(collected.sofar(), StandardCharsets.UTF_8));
        String out = new String(collected.sofar(), StandardCharsets.UTF_8);
        assertEquals(status, got, out);
        assertTrue(!out.contains("WARNING") && !out.contains("Exception"), out);
        return out;
    }

    @Test
    void eventsDecodesEachLineOfAFile() throws Exception {
        Path file = work.resolve("messages.txt");
        Files.writeString(file, "Dec 22 node1 vlkd[3]: ID[QTRXcluster.vlk.vlkd.1001]: adapter 0 on node1\n"
                + "not a cluster message\n"
                + "ID[QTRXcluster.vlk.vlkd.1051]: adapter 1\n"
                + "ID[QTRXcluster.vlk.vlkd.1001]: no adapter here\n");
        String out = finish(console("events", file.toString()), 0);
        assertEquals(String.join("\n",
                "line 1: \"Dec 22 node1 vlkd[3]: ID[QTRXcluster.vlk.vlkd.1001]: adapter 0 on node1\"",
                "  resource type:     \"QTRXcluster.vlk.vlkd\"",
                "  message number:    1001",
                "  description:       \"adapter 0 on node1\"",
                "  resource name:     \"scid0\"",
                "  current master:    \"node1\"",
                "line 2: \"not a cluster message\"",
                "  not decoded",
                "line 3: \"ID[QTRXcluster.vlk.vlkd.1051]: adapter 1\"",
                "  resource type:     \"QTRXcluster.vlk.vlkd\"",
                "  message number:    1051",
                "  description:       \"adapter 1\"",
                "  resource name:     \"1.0\"",
                "line 4: \"ID[QTRXcluster.vlk.vlkd.1001]: no adapter here\"",
                "ORV:: SyslogDecoderImpl: failed to parse message - RE = adapter ([0-9]+)$0 on (.*)$1, Text = no adapter here",
                "  not decoded", ""), out);
    }

    @Test
    void eventsReadsTheLogSocket() throws Exception {
        Path socket = cluster.root().resolve("dev/log");
        Files.createDirectories(socket.getParent());
        Process p = console("events", "--follow", "--count", "2");
        // The console binds the socket first; logger needs it to exist.
        ConsoleProcess.awaitCondition(p, () -> Files.exists(socket), socket + " to exist", () -> "(read at the end)");
        SyslogTestSupport.run(List.of("logger", "-u", socket.toString(), "-p", "daemon.err", "-t", "vlkd",
                "ID[QTRXcluster.vlk.vlkd.1001]: adapter 1 on node2"), new byte[0]);
        SyslogTestSupport.sendRaw(socket, "<0>kernel panic".getBytes(StandardCharsets.US_ASCII));
        String out = finish(p, 0);
        List<String> lines = out.lines().toList();
        assertEquals("ORV:: SyslogReaderImpl: reading the log socket " + socket, lines.get(0));  // the source
        lines = lines.subList(1, lines.size());
        assertTrue(lines.get(0).startsWith("message 1: facility other, priority error: \""), out);
        assertTrue(lines.get(0).endsWith(" vlkd: ID[QTRXcluster.vlk.vlkd.1001]: adapter 1 on node2\""), out);
        assertEquals(List.of(
                "  resource type:     \"QTRXcluster.vlk.vlkd\"",
                "  message number:    1001",
                "  description:       \"adapter 1 on node2\"",
                "  resource name:     \"scid1\"",
                "  current master:    \"node2\"",
                "message 2: facility kernel, priority emergency/alert/critical: \"kernel panic\"",
                "  not decoded"), lines.subList(1, lines.size()));
    }

    @Test
    void eventsNeedsAMapAndValidArguments() throws Exception {
        SimCluster bare = SimCluster.generate();
        assertEquals("events: the event map cannot be read\n", finish(console(bare.root(), "events", "-"), 1));
        String usage = "usage: events [--json] FILE | --follow [--count N]\n";
        for (String[][] c : new String[][][] {
                {{"events"}, {"needs a FILE or --follow"}},
                {{"events", "a", "b"}, {"unexpected argument 'b'"}},
                {{"events", "--follow", "--count", "x"}, {"--count needs a whole number, not 'x'"}},
                {{"events", "--follow", "a"}, {"--follow takes no file"}},
                {{"events", "--socket", "a"}, {"--follow takes no file"}}})  // the older name
            assertEquals("events: " + c[1][0] + "\n" + usage, finish(console(c[0]), 2));
    }

    @Test
    void checkMapReportsEntriesCapturesAndEvents() throws Exception {
        Path map = work.resolve("new-eventmap.dat");
        Files.writeString(map, "# a map to try\n"
                + "QTRXcluster.vlk.vlkd\t1001\tadapter ([0-9]+)$0 on ([a-z0-9]+)$1( since ([^ ]*)$3){0,1}\n"
                + "QTRXcluster.ha.oracle\t20\t(bad\n"
                + "QTRXcluster.ha.oracle\t20\tinstance ([a-z0-9]+)$0 on ([a-z0-9]+)$1\n"
                + "QTRXcluster.vlk.monitor\t5010\n", StandardCharsets.ISO_8859_1);
        Path sample = work.resolve("sample.txt");
        Files.writeString(sample, "Dec 22 node1 vlkd[3]: ID[QTRXcluster.vlk.vlkd.1001]: adapter 0 on node1 since 10:00\n"
                + "ID[QTRXcluster.ha.oracle.20]: instance ora1 on lh1\n"
                + "ID[QTRXcluster.vlk.vlkd.1001]: nothing to see\n"
                + "ID[QTRXcluster.vlk.monitor.5010]: switch 1\n"
                + "plain text\n");
        List<Path> before = overlays();
        String out = finish(console("check-map", map.toString(), sample.toString()), 0);
        assertEquals(String.join("\n",
                "map " + map + ": 3 entries",
                "  map line 3: the pattern of QTRXcluster.ha.oracle.20 does not compile: \"(bad\"",
                "  map line 5: id QTRXcluster.vlk.monitor.5010 has no pattern and is not loaded",
                "line 1: \"Dec 22 node1 vlkd[3]: ID[QTRXcluster.vlk.vlkd.1001]: adapter 0 on node1 since 10:00\"",
                "  id \"QTRXcluster.vlk.vlkd.1001\"",
                "  entry: map line 2, RE \"adapter ([0-9]+)$0 on ([a-z0-9]+)$1( since ([^ ]*)$3){0,1}\"",
                "  captured: $0 \"0\", $1 \"node1\", $2 (empty), $3 \"10:00\", $4 (empty)",
                "  event:",
                "    resource type:     \"QTRXcluster.vlk.vlkd\"",
                "    message number:    1001",
                "    description:       \"adapter 0 on node1 since 10:00\"",
                "    resource name:     \"scid0\"",
                "    current master:    \"node1\"",
                "    misc:              \":10:00\"",
                "line 2: \"ID[QTRXcluster.ha.oracle.20]: instance ora1 on lh1\"",
                "  id \"QTRXcluster.ha.oracle.20\"",
                "  map line 3 has this id but its pattern does not compile",
                "  entry: map line 4, RE \"instance ([a-z0-9]+)$0 on ([a-z0-9]+)$1\"",
                "  captured: $0 \"ora1\", $1 \"lh1\", $2 (empty), $3 (empty), $4 (empty)",
                "  event:",
                "    resource type:     \"QTRXcluster.ha.oracle\"",
                "    message number:    20",
                "    description:       \"instance ora1 on lh1\"",
                "    resource name:     \"lh1.ORACLE.ora1\"",
                "    current master:    \"lh1\"",
                "    data service type: \"ORACLE\"",
                "line 3: \"ID[QTRXcluster.vlk.vlkd.1001]: nothing to see\"",
                "  id \"QTRXcluster.vlk.vlkd.1001\"",
                "  entry: map line 2, RE \"adapter ([0-9]+)$0 on ([a-z0-9]+)$1( since ([^ ]*)$3){0,1}\"",
                "  the pattern does not match the description",
                "  not decoded",
                "  library: ORV:: SyslogDecoderImpl: failed to parse message - RE = adapter ([0-9]+)$0 on "
                        + "([a-z0-9]+)$1( since ([^ ]*)$3){0,1}, Text = nothing to see",
                "line 4: \"ID[QTRXcluster.vlk.monitor.5010]: switch 1\"",
                "  id \"QTRXcluster.vlk.monitor.5010\"",
                "  no map entry for this id",
                "  not decoded",
                "line 5: \"plain text\"",
                "  no message id: not a cluster message",
                "  not decoded", ""), out);
        // The installed map and the cluster's files are as they were; the overlay is gone.
        assertEquals(INSTALLED, Files.readString(cluster.root().resolve(MAP_PATH.substring(1))));
        assertTrue(Files.isRegularFile(cluster.root().resolve("opt/QTRXvlk/bin/linkscan")));
        assertEquals(before, overlays());
    }

    @Test
    void checkMapRefusesWhatItCannotRead() throws Exception {
        String out = finish(console("check-map", work.resolve("missing.dat").toString(), "/dev/null"), 1);
        assertTrue(out.startsWith("check-map: "), out);
        finish(console("check-map", "one"), 2);
    }

    private static List<Path> overlays() throws IOException {
        Path tmp = Path.of(System.getProperty("java.io.tmpdir"));
        try (Stream<Path> s = Files.list(tmp)) {
            return s.filter(p -> p.getFileName().toString().startsWith("orvadm-check-")).sorted().toList();
        }
    }
}
