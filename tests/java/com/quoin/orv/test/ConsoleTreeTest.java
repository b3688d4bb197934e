package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;

/** The console's tree of the bundled simulated cluster, in a JVM of its own as the demo runs it. */
class ConsoleTreeTest {
    private static String runConsole(SimCluster sim, String... args) throws Exception {
        List<String> cmd = new java.util.ArrayList<>(List.of("java", "-Xcheck:jni",
                "-cp", Path.of(TestEnv.buildDir(), "java", "classes").toString(),
                "-Dorvadm.library=" + System.getProperty("orvadm.library"),
                "com.quoin.orv.console.Console"));
        cmd.addAll(List.of(args));
        ProcessBuilder pb = new ProcessBuilder(cmd);
        Map<String, String> env = pb.environment();
        env.put("ORVADM_ROOT", sim.root().toString());
        env.put("PATH", sim.root().resolve("sim/bin") + ":" + System.getenv("PATH"));
        ConsoleProcess.Result r = ConsoleProcess.runMerged(pb);
        assertEquals(0, r.status(), r.out());
        return r.out();
    }

    @Test
    void theBundledClusterShowsItsNodesControllersLogicalHostsAndDataServices() throws Exception {
        SimCluster sim = SimCluster.generate("--shape", Path.of(TestEnv.sourceDir(), "sim", "demo.json").toString());
        String me = sim.localNode();
        String out = runConsole(sim, "tree");
        List<String> lines = out.lines().toList();
        assertEquals("cluster democluster  [up: Up]", lines.get(0));
        for (String want : List.of(
                "    - interconnect type: SCI",
                "    - volume manager: CVM",
                "  cluster volume manager CVM",
                "  parallel service OPS",
                "  SCI switch 0",
                "  SCI switch 1",
                "  logical host lh-db",
                "  logical host lh-web",
                "  cluster node " + me + "  [up: node is a cluster member]",
                "      - HA host address: " + me + "-priv",
                "      possibly masters: lh-db, lh-web",
                "    public network controller " + me + ".nafo0  \"nafo0\"",
                "    private network controller " + me + ".scid1  \"scid1\"",
                "  cluster node phys-alpha  [up: node is a cluster member]",
                "    public network controller phys-alpha.nafo0  \"nafo0\"",
                "  cluster node phys-gamma  [down: node is not a cluster member]",
                "  data service ORACLE",
                "  data service HTTP",
                "  data service NFS")) {
            assertTrue(lines.stream().anyMatch(l -> l.startsWith(want)), "missing line: " + want + "\n" + out);
        }
        // phys-gamma is down and cannot be reached: no public controllers.
        assertFalse(out.contains("phys-gamma.nafo"), out);
        assertFalse(out.contains("WARNING"), out);
    }

    @Test
    void anUnknownSubcommandGivesTheUsage() throws Exception {
        SimCluster sim = SimCluster.generate();
        ProcessBuilder pb = new ProcessBuilder("java", "-cp", Path.of(TestEnv.buildDir(), "java", "classes").toString(),
                "-Dorvadm.library=" + System.getProperty("orvadm.library"), "com.quoin.orv.console.Console", "nonsense")
;
        pb.environment().put("ORVADM_ROOT", sim.root().toString());
        ConsoleProcess.Result r = ConsoleProcess.runMerged(pb);
        String out = r.out();
        assertEquals(2, r.status(), out);
        assertTrue(out.contains("unknown subcommand 'nonsense'"), out);
        assertTrue(out.contains("tree"), out);
    }
}
