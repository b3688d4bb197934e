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
    }
}
