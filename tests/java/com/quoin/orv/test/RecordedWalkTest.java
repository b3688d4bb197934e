package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;

/**
 * A whole walk of a 16-node generated cluster (logical hosts, data services
 * and their instances, the parallel database and the volume manager; four
 * members, as the membership line lists four ids), every query of every
 * type, as the console prints it, against the walk recorded in
 * tests/java/walk: every answer and every message of the library stays
 * what it was, however the queries read the status commands.
 */
class RecordedWalkTest {
    static final Path WALK = Path.of(TestEnv.sourceDir(), "tests", "java", "walk");

    @Test
    void theWalkOfSixteenNodesPrintsWhatWasRecorded() throws IOException {
        SimCluster sim = SimCluster.generate("--shape", WALK.resolve("cluster16.json").toString());
        String me = sim.localNode();
        // The recording writes this machine's node as "@local".
        Pattern name = Pattern.compile("(?<![A-Za-z0-9_-])" + Pattern.quote(me) + "(?![A-Za-z0-9_-])");
        String recorded = Files.readString(WALK.resolve("cluster16.tree"), StandardCharsets.UTF_8);
        assumeFalse(name.matcher(recorded).find(), "this machine's name is one of the recorded names");

        ConsoleProcess.Result run = ConsoleProcess.run(sim, "tree", "--all");
        assertEquals(0, run.status(), run.both());
        assertEquals("", run.stderr());
        List<String> got = name.matcher(run.out()).replaceAll(Matcher.quoteReplacement("@local")).lines().toList();
        assertEquals(recorded.lines().toList(), got);
    }
}
