package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * {@code console metrics}: the text passes promtool's check (Debian package
 * prometheus) for the bundled cluster and for one with hostile names, and
 * every series holds what the native queries answer for the same cluster.
 */
class ConsoleMetricsTest {
    static Stream<Arguments> clusters() {
        return Stream.of(
                Arguments.of("bundled", new String[] {"--shape", Path.of(TestEnv.sourceDir(), "sim", "demo.json").toString()},
                        "democluster"),
                Arguments.of("hostile names", new String[] {"--shape-json", ConsoleJsonTest.HOSTILE_SHAPE},
                        ConsoleJsonTest.HOSTILE_CLUSTER));
    }

    /** Runs promtool check metrics on the text; its exit status and what it said. */
    static void assertPromtoolAccepts(byte[] text) throws Exception {
        Process p = new ProcessBuilder("promtool", "check", "metrics").redirectErrorStream(true).start();
        try (var in = p.getOutputStream()) {
            in.write(text);
        }
        String said = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), said);
        assertEquals("", said);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("clusters")
    void theMetricsPassPromtoolAndHoldTheNativeAnswers(String label, String[] shape, String cluster) throws Exception {
        SimCluster sim = SimCluster.generate(shape);
        Path dir = Files.createDirectories(sim.root().resolve("textfile"));
        Path file = dir.resolve("orvadm.prom");
        ConsoleProcess.Result run = ConsoleProcess.run(sim, "metrics", "--out", file.toString());
        assertEquals(0, run.status(), run.both());
        assertFalse(run.stderr().contains("WARNING") || run.stderr().contains("Exception"), run.both());
        byte[] text = Files.readAllBytes(file);
        assertPromtoolAccepts(text);
        // Renamed into place: nothing else is left in the directory, and the file is readable by others.
        try (Stream<Path> s = Files.list(dir)) {
            assertEquals(List.of(file), s.toList());
        }
        assertEquals("rw-r--r--", java.nio.file.attribute.PosixFilePermissions.toString(Files.getPosixFilePermissions(file)));

        List<Exposition.Sample> samples = Exposition.parse(new String(text, StandardCharsets.UTF_8));
        Map<String, Map<Map<String, String>, Double>> expected = Exposition.nativeSeries(sim, cluster);
        assertFalse(expected.get("orvadm_resource_state").isEmpty());
        for (Map.Entry<String, Map<Map<String, String>, Double>> m : expected.entrySet())
            assertEquals(m.getValue(), Exposition.of(samples, m.getKey()), m.getKey());
        assertEquals(Map.of(Map.of("cluster", Exposition.asLabel(cluster)), 1.0), Exposition.of(samples, "orvadm_cluster_info"));
        assertTrue(Exposition.of(samples, "orvadm_walk_duration_seconds").get(Map.of()) > 0);
        assertEquals(Map.of(Map.of(), 1.0), Exposition.of(samples, "orvadm_walk_success"));
        assertEquals(Map.of(Map.of("query", "state"), 0.0, Map.of("query", "children"), 0.0),
                Exposition.of(samples, "orvadm_walk_query_failures"));
        // One state per resource is 1; every other state series of it is 0.
        Map<Map<String, String>, Double> states = Exposition.of(samples, "orvadm_resource_state");
        Map<Map<String, String>, Double> ones = new java.util.HashMap<>();
        states.forEach((l, v) -> {
            Map<String, String> r = new java.util.HashMap<>(l);
            r.remove("state");
            ones.merge(r, v, Double::sum);
        });
        assertEquals(java.util.Set.of(1.0), new java.util.HashSet<>(ones.values()), states.toString());
    }

    /**
     * On a node that is not a member the library waits a minute between
     * checks; metrics does not wait for it: the text says so, with no walk.
     */
    @org.junit.jupiter.api.Test
    void aNodeThatIsNotAMemberGetsItsTextWithoutWaiting() throws Exception {
        SimCluster sim = SimCluster.generate("--nodes", "2", "--no-switches", "--members", "node1");
        Path file = sim.root().resolve("orvadm.prom");
        ConsoleProcess.Result run = ConsoleProcess.run(sim, Map.of("orvadm.version", "3.0"), "metrics", "--out",
                file.toString());
        assertEquals(0, run.status(), run.both());
        byte[] text = Files.readAllBytes(file);
        assertPromtoolAccepts(text);
        List<Exposition.Sample> samples = Exposition.parse(new String(text, StandardCharsets.UTF_8));
        assertEquals(List.of(new Exposition.Sample("orvadm_build_info", Map.of("version", "3.0"), 1),
                new Exposition.Sample("orvadm_local_node_joined", Map.of(), 0),
                new Exposition.Sample("orvadm_walk_success", Map.of(), 0)), samples);
        assertEquals(List.of(), sim.calls("afgstat", "linkscan"), "no walk was made");
    }

    /**
     * Label values that need the format's escapes: a line feed, a double quote
     * and a backslash (in the version, the one label whose value can hold a
     * line feed: names come from line-based files), and two instance names
     * that differ only in a byte that is not UTF-8, which both become U+FFFD
     * and so one series. promtool accepts the text.
     */
    @org.junit.jupiter.api.Test
    void labelValuesAreEscapedAndNamesThatBecomeTheSameGiveOneSeries() throws Exception {
        SimCluster sim = SimCluster.generate("--shape-json", "{\"cluster\": \"c\", \"nodes\": [\"@local\", \"n1\"],"
                + " \"logical_hosts\": [{\"name\": \"lh\", \"nodes\": [\"@local\", \"n1\"]}],"
                + " \"data_services\": [{\"name\": \"oracle\", \"version\": \"1\", \"base\": \"/o\"}],"
                + " \"instances\": [{\"ds\": \"oracle\", \"name\": \"k\\udce9\", \"lh\": \"lh\"},"
                + " {\"ds\": \"oracle\", \"name\": \"k\\udcea\", \"lh\": \"lh\"}]}");
        ConsoleProcess.Result run = ConsoleProcess.run(sim, Map.of("orvadm.version", "2.1\n\"rc\"\\x"), "metrics");
        assertEquals(0, run.status(), run.both());
        String text = run.out();
        assertTrue(text.contains("\norvadm_build_info{version=\"2.1\\n\\\"rc\\\"\\\\x\"} 1\n"), text);
        assertPromtoolAccepts(run.stdout());
        List<Exposition.Sample> samples = Exposition.parse(text);
        assertEquals(Map.of(Map.of("version", "2.1\n\"rc\"\\x"), 1.0), Exposition.of(samples, "orvadm_build_info"));
        Map<Map<String, String>, Double> instances = new java.util.LinkedHashMap<>();
        Exposition.of(samples, "orvadm_resource_state").forEach((l, v) -> {
            if (l.get("type").equals("data_service_instance")) instances.put(l, v);
        });
        Map<Map<String, String>, Double> expected = new java.util.LinkedHashMap<>();
        for (String st : List.of("up", "down", "failed", "in_doubt", "unknown"))
            expected.put(Map.of("type", "data_service_instance", "name", "lh.ORACLE.k\uFFFD", "logical_host", "lh",
                    "state", st), st.equals("up") ? 1.0 : 0.0);
        assertEquals(expected, instances);
        // Both instances were walked (the resources count them apart); they only share their series.
        assertEquals(Exposition.nativeSeries(sim, "c").get("orvadm_walk_resources"),
                Exposition.of(samples, "orvadm_walk_resources"));
        sim.use();
        List<String> walked = com.quoin.orv.console.walk.TreeWalker.collect(
                new com.quoin.orv.admin.server.util.ORVResource.Ref(1, "c", "c"), false).stream()
                .filter(v -> v.ref().type() == 3).map(v -> v.ref().name()).distinct().toList();
        SimCluster.unuse();
        assertEquals(List.of("lh.ORACLE.k\udce9", "lh.ORACLE.k\udcea"), walked);
    }
}
