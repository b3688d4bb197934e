package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import org.junit.jupiter.api.Test;

/**
 * What a script reads from the console's standard output is only what it
 * parses: on a cluster whose queries make the library print messages (the
 * NFS status file of lh-web is missing), the standard output of
 * {@code metrics} passes promtool, and that of {@code tree --json} and
 * {@code watch --json} passes jq line for line; the library's lines are on
 * standard error, in watch each with its time.
 */
class ConsoleScriptOutputTest {
    /** The library's line for the missing status file, as it prints it. */
    static final String NFS_MESSAGE = "get_nfs_state() -- can't read the file -- ";
    static final String TIME = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ  ";

    static SimCluster printingCluster() {
        return SimCluster.generate("--shape", Path.of(TestEnv.sourceDir(), "sim", "demo.json").toString(),
                "--nfs-status", "lh-web=none");
    }

    /** jq reads every line of the text as one JSON value and writes each back compactly. */
    static void assertJqReadsEachLine(String what, byte[] text, int values) throws Exception {
        ConsoleProcess.Result jq = ConsoleProcess.tool(text, "jq", "-c", ".");
        assertEquals(0, jq.status(), what + ": jq said " + jq.out() + "\non\n" + new String(text, StandardCharsets.UTF_8));
        assertEquals(values, jq.out().lines().count(), what + ": " + jq.out());
    }

    /** The library's NFS line is on standard error, and no library line is on standard output. */
    static void assertLibraryLinesOnStandardError(String what, ConsoleProcess.Result run, boolean timed) {
        List<String> nfs = run.stderr().lines().filter(l -> l.contains(NFS_MESSAGE)).toList();
        assertFalse(nfs.isEmpty(), what + ": the fixture printed no library line\n" + run.both());
        for (String line : nfs)
            assertTrue(line.matches((timed ? TIME : "") + "dsistate: .*"), what + ": " + line);
        assertFalse(run.out().contains("dsistate:") || run.out().contains("ORV::"), what + ": " + run.both());
        assertFalse(run.stderr().contains("WARNING") || run.stderr().contains("Exception"), what + ": " + run.both());
    }

    @Test
    void metricsAndTheTreeDocumentCarryOnlyTheirText() throws Exception {
        SimCluster sim = printingCluster();
        CompletableFuture<ConsoleProcess.Result> metrics = CompletableFuture.supplyAsync(() -> ConsoleProcess.run(sim, "metrics"));
        CompletableFuture<ConsoleProcess.Result> tree = CompletableFuture.supplyAsync(() -> ConsoleProcess.run(sim, "tree", "--json"));

        ConsoleProcess.Result m = metrics.join();
        assertEquals(0, m.status(), m.both());
        assertLibraryLinesOnStandardError("metrics", m, false);
        ConsoleMetricsTest.assertPromtoolAccepts(m.stdout());

        ConsoleProcess.Result t = tree.join();
        assertEquals(0, t.status(), t.both());
        assertLibraryLinesOnStandardError("tree --json", t, false);
        // One document, from its first byte: jq reads it whole, and so does the tests' own parser.
        assertTrue(t.out().startsWith("{"), t.both());
        assertJqReadsEachLine("tree --json", t.stdout(), 1);
        assertEquals("democluster", ((Map<?, ?>) ((Map<?, ?>) Json.parse(t.out())).get("tree")).get("name"));
    }

    @Test
    void everyLineOfWatchJsonIsJsonAndTheLibraryLinesHaveTheirTime() throws Exception {
        SimCluster sim = printingCluster();
        // One command of every walk answers late, so that a walk takes longer
        // than the 0.5 s period however fast the machine, and overruns it.
        sim.nodeOutput(sim.localNode(), "afgstat-l.hang", "0.7\n");
        ConsoleProcess.Running watch = ConsoleProcess.start(sim, Map.of(), "watch", "--json", "--every", "0.5");
        // The first walk, then one more: both print the NFS line.
        watch.awaitOutput("\"kind\":\"started\"");
        watch.awaitOutput("\"kind\":\"overran\"");
        watch.signal("TERM");
        ConsoleProcess.Result run = watch.finish();
        assertEquals(143, run.status(), run.both());
        assertLibraryLinesOnStandardError("watch --json", run, true);
        List<String> lines = run.out().lines().toList();
        assertTrue(lines.size() >= 3, run.both());
        assertJqReadsEachLine("watch --json", run.stdout(), lines.size());
        for (String line : lines) assertTrue(line.startsWith("{\"time\":"), line);
        assertTrue(lines.get(lines.size() - 1).contains("\"kind\":\"stopped\""), run.both());
    }
}
