package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quoin.orv.admin.server.orvadm.ClusterManager;
import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.console.walk.TreeWalker;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Queue;
import java.util.Set;
import java.util.TreeMap;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicIntegerArray;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.ToIntFunction;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;

/**
 * 32 threads ask every kind of query of every resource of a generated
 * cluster at once, as the management server's threads may: each answer
 * (result and callbacks, in order) equals the answer the same query gave on
 * its own, the messages the library printed are exactly the messages of the
 * queries run, nothing crashes, and afterwards the process holds no more
 * descriptors and no more child processes than before.
 *
 * The load is bounded by count and by time: every query runs at least once
 * under load, then the threads go on until every query ran PASSES times or
 * LOAD_MILLIS have passed, whichever comes first. (Most of the time goes
 * to the queries that start commands; the others run many times over in
 * it. A library whose string copies went through one shared buffer gave
 * about ten wrong answers in such a run.)
 */
class ConcurrencyTest {
    static final int THREADS = 32;
    static final int PASSES = 50;
    static final long LOAD_MILLIS = 5000;

    /** One native call and the object it is made on. */
    record Query(String label, ToIntFunction<List<String>> call) {
        /** Runs the query on fresh objects: its result and the callbacks received. */
        Answer run() {
            List<String> calls = new ArrayList<>();
            int result = call.applyAsInt(calls);
            return new Answer(result, calls);
        }
    }

    record Answer(int result, List<String> calls) {}

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.generate("--nodes", "3", "--pdbapps", "9",
            "--lhost", "lh1:@local,node1", "--lhost", "lh2:node1,node2", "--ds", "oracle", "--ds", "nshttp",
            "--ds", "nfs", "--instance", "oracle:ora1:lh1", "--instance", "nshttp:web1:lh2", "--lh-nfs", "lh2",
            "--afg", "node1=nafo0,nafo1");

    static List<Query> queries;
    static List<Answer> expected;
    static List<List<String>> expectedOutput;

    /** The answers and output of every query asked alone, before any thread runs. */
    @BeforeAll
    static void setUp() {
        queries = new ArrayList<>();
        TestEnv.captureStdout(() -> queries.addAll(allQueries()));
        expected = new ArrayList<>();
        expectedOutput = new ArrayList<>();
        for (Query q : queries) {
            Answer[] a = new Answer[1];
            String out = TestEnv.captureStdout(() -> a[0] = q.run());
            expected.add(a[0]);
            expectedOutput.add(lines(out));
        }
    }

    /** Every query of every resource the walk reaches, its is-child queries, and odd input. */
    static List<Query> allQueries() {
        ClusterManager manager = new ClusterManager();
        assertEquals(1, manager.getClusterResource(1), "no cluster resource");
        String clusterName = manager.rootName;
        List<Query> out = new ArrayList<>();
        out.add(new Query("getClusterResource", calls -> {
            ClusterManager m = new ClusterManager();
            int r = m.getClusterResource(1);
            calls.addAll(m.calls());
            return r;
        }));

        Set<Ref> resources = new LinkedHashSet<>();
        Set<List<Object>> edges = new LinkedHashSet<>();
        for (TreeWalker.Visit v : TreeWalker.collect(new Ref(1, clusterName, clusterName), true)) {
            resources.add(new Ref(v.ref().type(), v.ref().name(), null));
            if (v.parent() != null) edges.add(List.of(v.parent().type(), v.parent().name(), v.ref().type(), v.ref().name()));
        }
        Set<Integer> types = new java.util.TreeSet<>();
        for (Ref r : resources) types.add(r.type());
        // The tree of this shape has every kind of resource the library knows of.
        assertTrue(types.containsAll(List.of(1, 5)), "types in the tree: " + types);

        for (Ref r : resources) addResourceQueries(out, r.type(), r.name());
        for (List<Object> e : edges) {
            int pt = (Integer) e.get(0), ct = (Integer) e.get(2);
            String pn = (String) e.get(1), cn = (String) e.get(3);
            out.add(query("isChildResource", pt, pn, o -> o.queryIsChild(ct, cn)));
        }
        // Answers without a provider or without a resource: names and codes
        // the tree never reports, a null name.
        for (int type : new int[] {0, 17, 19, 99, -1}) addResourceQueries(out, type, clusterName);
        for (int type = 1; type <= 16; type++) addResourceQueries(out, type, "no-such-resource");
        addResourceQueries(out, 5, "");
        addResourceQueries(out, 1, null);
        return out;
    }

    static void addResourceQueries(List<Query> out, int type, String name) {
        out.add(query("getResourceState", type, name, ORVResource::queryState));
        out.add(query("getResourceProperty", type, name, ORVResource::queryProperties));
        out.add(query("getChildTypes", type, name, ORVResource::queryChildTypes));
        out.add(query("getChildResources", type, name, ORVResource::queryChildren));
        out.add(query("getPrimaries", type, name, ORVResource::queryPrimaries));
        out.add(query("getPossiblyMastered", type, name, ORVResource::queryPossiblyMastered));
        out.add(query("getAffiliates", type, name, ORVResource::queryAffiliates));
    }

    static Query query(String method, int type, String name, ToIntFunction<ORVResource> ask) {
        return new Query(method + "(" + type + ", " + name + ")", calls -> {
            ORVResource o = new ORVResource(type, name);
            int r = ask.applyAsInt(o);
            calls.addAll(o.calls());
            return r;
        });
    }

    static List<String> lines(String out) {
        return out.isEmpty() ? List.of() : Arrays.asList(out.split("\n"));
    }

    @Test
    void everyAnswerUnderLoadEqualsItsSingleThreadedAnswerAndNothingLeaks() throws InterruptedException {
        int n = queries.size();
        int descriptorsBefore = TestEnv.openDescriptors();
        int childrenBefore = TestEnv.childProcesses();

        AtomicLong next = new AtomicLong();
        AtomicIntegerArray runs = new AtomicIntegerArray(n);
        Queue<String> wrong = new ConcurrentLinkedQueue<>();
        CountDownLatch start = new CountDownLatch(1);
        long[] deadline = new long[1];
        List<Thread> threads = new ArrayList<>();
        String printed = TestEnv.captureStdout(() -> {
            for (int t = 0; t < THREADS; t++) {
                Thread th = new Thread(() -> {
                    try {
                        start.await();
                        for (long i; (i = next.getAndIncrement()) < (long) PASSES * n; ) {
                            if (i >= n && System.currentTimeMillis() > deadline[0]) break;
                            int k = (int) (i % n);
                            Answer got;
                            try {
                                got = queries.get(k).run();
                            } catch (Throwable e) {
                                wrong.add(queries.get(k).label() + " threw " + e);
                                continue;
                            }
                            runs.incrementAndGet(k);
                            if (!got.equals(expected.get(k)))
                                wrong.add(queries.get(k).label() + ": " + got + " instead of " + expected.get(k));
                        }
                    } catch (InterruptedException e) {
                        Thread.currentThread().interrupt();
                    }
                }, "load-" + t);
                threads.add(th);
                th.start();
            }
            deadline[0] = System.currentTimeMillis() + LOAD_MILLIS;
            start.countDown();
            for (Thread th : threads) {
                try {
                    th.join(600_000);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
            }
        });

        for (Thread th : threads) assertTrue(!th.isAlive(), th.getName() + " still running");
        long total = 0;
        for (int k = 0; k < n; k++) total += runs.get(k);
        System.err.printf("ConcurrencyTest: %d queries, %d runs by %d threads%n", n, total, THREADS);
        assertEquals(List.of(), new ArrayList<>(wrong).subList(0, Math.min(wrong.size(), 20)), wrong.size() + " wrong answers");
        for (int k = 0; k < n; k++) assertTrue(runs.get(k) >= 1, queries.get(k).label() + " never ran under load");

        // The messages printed under load are exactly those of the queries run, each line whole.
        Map<String, Integer> want = new TreeMap<>();
        for (int k = 0; k < n; k++) for (String line : expectedOutput.get(k)) want.merge(line, runs.get(k), Integer::sum);
        want.values().removeIf(c -> c == 0);
        Map<String, Integer> got = new TreeMap<>();
        for (String line : lines(printed)) got.merge(line, 1, Integer::sum);
        assertEquals(want, got, "messages printed under load");

        int descriptorsAfter = TestEnv.openDescriptors();
        int childrenAfter = TestEnv.childProcesses();
        assertTrue(descriptorsAfter <= descriptorsBefore, "open descriptors: " + descriptorsBefore + " before, " + descriptorsAfter + " after");
        assertTrue(childrenAfter <= childrenBefore, "child processes: " + childrenBefore + " before, " + childrenAfter + " after");
    }
}
