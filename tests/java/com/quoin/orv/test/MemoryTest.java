package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.lang.ref.Reference;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;

/**
 * 100,000 queries in one JVM leave the C heap flat: after a warm-up, the
 * bytes malloc has handed out (in every arena) do not grow from one 10,000
 * queries to the next.
 *
 * The queries are every kind of query of every resource of a generated
 * cluster (ConcurrencyTest's list), answered and failing ones alike, that
 * run no command, in turn. Those that run commands (each starts slow fake
 * commands, and while the JVM waits for them its own threads move the
 * reading by a megabyte or more) run twice each at the start of the
 * warm-up; their leaks are the unit tests' business under valgrind and
 * AddressSanitizer.
 *
 * The reading is taken every 10,000 queries. While the JVM compiles the
 * code the loop runs, its own use of malloc (compiler arenas, handle
 * blocks) moves the reading by up to about 14 MB, for the first 130,000 or
 * so queries of this loop; after that the reading stays the same to the
 * byte. The JVM may still take a block of its own once in a while (a late
 * compilation, a class another suite's order left to load: one step of
 * 690 KB was seen), and such a step stays. So the warm-up is WARM_UP
 * queries, and the check is on the growth from each reading to the next:
 * a leak raises every one of them, a one-time step of the JVM's raises one.
 * The median of the ten steps must stay below STEP_BOUND.
 *
 * The bound: after the warm-up the readings move by less than 4 KB over
 * the 100,000 queries. A leak of one block (32 bytes at least, the
 * smallest block malloc hands out) in one query of fifty is 6.4 KB every
 * 10,000 queries; a library that kept 24 bytes in each answered state query
 * (one query in fourteen) grew the reading by 18 KB every 10,000 and failed.
 */
class MemoryTest {
    static final int QUERIES = 100_000;
    static final int WARM_UP = 150_000;
    static final int STEP = 10_000;
    static final long STEP_BOUND = 4L << 10;

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.generate("--nodes", "3", "--pdbapps", "9",
            "--lhost", "lh1:@local,node1", "--lhost", "lh2:node1,node2", "--ds", "oracle", "--ds", "nshttp",
            "--ds", "nfs", "--instance", "oracle:ora1:lh1", "--instance", "nshttp:web1:lh2", "--lh-nfs", "lh2");

    static long commandLogSize() {
        try {
            Path log = sim.cluster.root().resolve("sim/calls.log");
            return Files.exists(log) ? Files.size(log) : 0;
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    @Test
    void oneHundredThousandQueriesLeaveTheNativeHeapFlat() {
        List<ConcurrencyTest.Query> quiet = new ArrayList<>();
        List<ConcurrencyTest.Query> running = new ArrayList<>();
        List<Long> readings = new ArrayList<>();
        TestEnv.captureStdout(() -> {
            // Which queries run commands: the fake commands log every run.
            for (ConcurrencyTest.Query q : ConcurrencyTest.allQueries()) {
                long before = commandLogSize();
                q.run();
                (commandLogSize() == before ? quiet : running).add(q);
            }
            for (int round = 0; round < 2; round++) running.forEach(ConcurrencyTest.Query::run);
            for (int i = 0; i < WARM_UP + QUERIES; i++) {
                if (i >= WARM_UP && (i - WARM_UP) % STEP == 0) readings.add(TestEnv.nativeHeapInUse());
                quiet.get(i % quiet.size()).run();
            }
            readings.add(TestEnv.nativeHeapInUse());
        });
        List<Long> steps = new ArrayList<>();
        for (int i = 1; i < readings.size(); i++) steps.add(readings.get(i) - readings.get(i - 1));
        List<Long> sorted = new ArrayList<>(steps);
        Collections.sort(sorted);
        long median = sorted.get(sorted.size() / 2);
        System.err.printf("MemoryTest: %d queries without commands, %d with; C heap in use every %d queries: %s%n",
                quiet.size(), running.size(), STEP, readings);
        assertFalse(quiet.isEmpty(), "no query answers without commands");
        assertTrue(median < STEP_BOUND, "the C heap grew by a median of " + median + " bytes every " + STEP
                + " queries (bound " + STEP_BOUND + "); steps " + steps + ", readings " + readings);
    }

    @Test
    void theHeapMeasureSeesSmallAndLargeBlocksOfThisThread() {
        // The measure must see what a JVM thread (not the process's first
        // thread: its own malloc arena) allocates, in small blocks and in a
        // large one, or a flat reading proves nothing. Direct buffers are
        // malloc'd by the JVM.
        long before = TestEnv.nativeHeapInUse();
        List<ByteBuffer> small = new ArrayList<>();
        for (int i = 0; i < 4096; i++) small.add(ByteBuffer.allocateDirect(1024));
        long afterSmall = TestEnv.nativeHeapInUse();
        ByteBuffer large = ByteBuffer.allocateDirect(8 << 20);
        long afterLarge = TestEnv.nativeHeapInUse();
        // Nine tenths at least: the JVM's other threads may free a little meanwhile.
        assertTrue(afterSmall - before >= 4096L * 1024 * 9 / 10, "4 MB in small blocks seen as " + (afterSmall - before));
        assertTrue(afterLarge - afterSmall >= (8L << 20) * 9 / 10, "8 MB in one block seen as " + (afterLarge - afterSmall));
        Reference.reachabilityFence(small);
        Reference.reachabilityFence(large);
    }
}
