package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;

/**
 * The shipped alert rules and dashboard (monitoring/): promtool checks the
 * rules and runs their unit tests, and every orvadm metric the rules and the
 * dashboard use is one that a running serve exports.
 */
class MonitoringFilesTest {
    static final Path DIR = Path.of(TestEnv.sourceDir(), "monitoring");
    static final Pattern METRIC = Pattern.compile("\\borvadm_[a-z_]+");

    static String promtool(String... args) throws Exception {
        List<String> cmd = new java.util.ArrayList<>(List.of("promtool"));
        cmd.addAll(List.of(args));
        Process p = new ProcessBuilder(cmd).directory(DIR.toFile()).redirectErrorStream(true).start();
        String said = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), said);
        return said;
    }

    @Test
    void promtoolAcceptsTheRulesAndTheirTestsPass() throws Exception {
        assertTrue(promtool("check", "rules", "orvadm-alerts.yml").contains("SUCCESS: 9 rules found"));
        assertTrue(promtool("test", "rules", "orvadm-alerts.test.yml").contains("SUCCESS"));
    }

    @Test
    void theRulesAndTheDashboardUseOnlyExportedMetrics() throws Exception {
        String rules = Files.readString(DIR.resolve("orvadm-alerts.yml"));
        String dashboard = Files.readString(DIR.resolve("orvadm-dashboard.json"));
        Map<?, ?> doc = (Map<?, ?>) Json.parse(dashboard);
        StringBuilder exprs = new StringBuilder();
        for (Object p : (List<?>) doc.get("panels"))
            for (Object t : (List<?>) ((Map<?, ?>) p).get("targets")) exprs.append(((Map<?, ?>) t).get("expr")).append('\n');
        Set<String> used = new TreeSet<>();
        for (String text : List.of(rules, exprs.toString())) {
            Matcher m = METRIC.matcher(text);
            while (m.find()) used.add(m.group());
        }
        assertFalse(used.isEmpty());

        SimCluster sim = ConsoleServeTest.small();
        sim.write(SyslogConsoleTest.MAP_PATH, ConsoleWatchTest.MAP);
        sim.write("dev/.keep", "");  // the directory of the log socket
        Set<String> exported = new TreeSet<>();
        try (ConsoleServeTest.Server s = new ConsoleServeTest.Server(sim, "--every", "600")) {
            ConsoleServeTest.awaitHealth(s, "ok");
            SyslogTestSupport.run(List.of("logger", "-u", sim.root().resolve("dev/log").toString(), "-t", "vlkd",
                    "ID[QTRXcluster.vlk.vlkd.1001]: adapter 1 on node1"), new byte[0]);
            long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(ConsoleServeTest.DEADLINE_SECONDS);
            String text = "";
            while (System.nanoTime() < end && !text.contains("\norvadm_events_total{")) {
                text = s.request("GET", "/metrics").body();
                Thread.sleep(100);
            }
            for (Exposition.Sample x : Exposition.parse(text)) exported.add(x.name());
            s.stop();
        }
        assertTrue(exported.contains("orvadm_events_total"), exported.toString());
        Set<String> unknown = new TreeSet<>(used);
        unknown.removeAll(exported);
        assertEquals(Set.of(), unknown, "exported: " + exported);
    }
}
