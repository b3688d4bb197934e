package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/**
 * {@code console watch} when a query fails: the nodes' children queries
 * fail while the configuration lacks the count of private interfaces, and
 * watch reports that, not their controllers and adapters as disappeared;
 * when the queries are answered again it says so, and reports none of them
 * as appeared.
 */
class WatchFailedQueryTest {
    @Test
    void aFailedChildrenQueryIsReportedAsThatAndNotAsResourcesGone() throws Exception {
        SimCluster sim = ConsoleServeTest.small();
        String local = sim.localNode();
        Path cdb = sim.root().resolve("etc/opt/QTRXcluster/conf/simcluster.cdb");
        String config = Files.readString(cdb, StandardCharsets.ISO_8859_1);
        String without = config.replaceFirst("(?m)^cluster\\.number\\.nets:.*\n", "");
        assertTrue(without.length() < config.length());
        List<String> skipped = new ArrayList<>();
        try (ConsoleWatchTest.Lines watch = new ConsoleWatchTest.Lines(sim, "watch", "--every", "0.5", "--json")) {
            assertEquals("started", kindOf(next(watch, skipped)));

            replace(cdb, without);
            assertEquals(List.of("children-unread", 5L, local), change(next(watch, skipped)));
            assertEquals(List.of("children-unread", 5L, "node1"), change(next(watch, skipped)));
            assertEquals(0, nativeChildren(sim, local), "the native children query of the node fails meanwhile");

            replace(cdb, config);
            // The next lines are the queries answered again: nothing below the nodes appeared or disappeared.
            assertEquals(List.of("children-read-again", 5L, local), change(next(watch, skipped)));
            assertEquals(List.of("children-read-again", 5L, "node1"), change(next(watch, skipped)));

            watch.signal("INT");
            assertEquals("stopped", kindOf(next(watch, skipped)));
            assertTrue(watch.process.waitFor(30, TimeUnit.SECONDS));
        }
        assertTrue(skipped.stream().noneMatch(l -> l.contains("appeared")), skipped.toString());
    }

    /** Writes the file aside and renames it into place, so that no walk reads half of it. */
    static void replace(Path file, String text) throws java.io.IOException {
        Path aside = file.resolveSibling(file.getFileName() + ".new");
        Files.writeString(aside, text, StandardCharsets.ISO_8859_1);
        Files.move(aside, file, java.nio.file.StandardCopyOption.REPLACE_EXISTING,
                java.nio.file.StandardCopyOption.ATOMIC_MOVE);
    }

    /** The native children query of the node: 1 answered, 0 failed. */
    static int nativeChildren(SimCluster sim, String node) {
        sim.use();
        int result = new com.quoin.orv.admin.server.util.ORVResource(5, node).queryChildren();
        SimCluster.unuse();
        return result;
    }

    /** The next line of watch but its notes and overrun lines. */
    static String next(ConsoleWatchTest.Lines watch, List<String> skipped) throws Exception {
        while (true) {
            String line = watch.next(true, skipped);
            if (!"note".equals(kindOf(line))) return line;
            skipped.add(line);
        }
    }

    static String kindOf(String line) {
        return (String) ((Map<?, ?>) Json.parse(line)).get("kind");
    }

    static List<Object> change(String line) {
        Map<?, ?> m = (Map<?, ?>) Json.parse(line);
        return Arrays.asList(m.get("kind"), m.get("type"), m.get("name"));
    }
}
