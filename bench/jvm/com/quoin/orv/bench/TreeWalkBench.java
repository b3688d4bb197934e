package com.quoin.orv.bench;

import com.quoin.orv.admin.server.orvadm.ClusterManager;
import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.console.walk.Providers.Query;
import com.quoin.orv.console.walk.TreeWalker;
import com.quoin.orv.test.TestEnv;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.function.ToLongFunction;

/**
 * Full walks of simulated clusters as the management server makes them:
 * getClusterResource, then every native method on every resource the walk
 * reaches (the console's walker with every query of every type). Per walk:
 * wall time, CPU time of the walking thread (the library, the JNI calls and
 * the callbacks; the commands run in child processes and are not in it),
 * processes the library started, fake commands run, CPU time of the
 * children. Figures are medians of the repeats of a walk.
 *
 * <pre>
 *   growth: TreeWalkBench growth [--repeat N] LABEL=ROOT... -- LABEL=ROOT...
 *           (the rows after "--" form the series whose growth is reported)
 *   heap:   TreeWalkBench heap [--repeat N] LABEL=ROOT
 *           (one machine-readable line for the driver script to compare)
 * </pre>
 *
 * Needs -Dorvadm.library, -Dorvadm.testenv and -Dorvadm.spawncount, and
 * the spawn counter preloaded (bench/run_tree_walk.sh sets all of them).
 */
public final class TreeWalkBench {
    private static final String PATH = System.getenv("PATH");

    record Cluster(String label, Path root) {}

    record Walk(long wallNs, long cpuNs, long spawns, long programs, long spawnNs, long commands, long childCpuNs,
                int resources, int queries, int nodes, long messages, Map<Integer, long[]> byType) {}

    /** The file that every program the walk runs adds one byte to (bench/jvm/execcount.cpp), or null. */
    private static final String PROGRAM_LOG = System.getenv("ORVADM_EXEC_LOG");

    private static long programsSoFar() throws IOException {
        if (PROGRAM_LOG == null || PROGRAM_LOG.isEmpty()) return 0;
        Path p = Path.of(PROGRAM_LOG);
        return Files.exists(p) ? Files.size(p) : 0;
    }

    private TreeWalkBench() {}

    public static void main(String[] args) throws Exception {
        SpawnCount.load(System.getProperty("orvadm.spawncount"));
        List<String> rest = new ArrayList<>(Arrays.asList(args).subList(1, args.length));
        int repeat = 3;
        if (rest.size() >= 2 && rest.get(0).equals("--repeat")) {
            repeat = Integer.parseInt(rest.get(1));
            rest = rest.subList(2, rest.size());
        }
        switch (args[0]) {
            case "growth" -> growth(rest, repeat);
            case "heap" -> heap(rest, repeat);
            default -> throw new IllegalArgumentException("mode is growth or heap");
        }
    }

    private static Cluster cluster(String arg) {
        int eq = arg.indexOf('=');
        return new Cluster(arg.substring(0, eq), Path.of(arg.substring(eq + 1)));
    }

    private static void growth(List<String> args, int repeat) throws IOException {
        List<Cluster> plain = new ArrayList<>();
        List<Cluster> series = new ArrayList<>();
        List<Cluster> into = plain;
        for (String a : args) {
            if (a.equals("--")) into = series;
            else into.add(cluster(a));
        }
        List<Cluster> all = new ArrayList<>(plain);
        all.addAll(series);
        // Class loading and the first compilations happen in a walk that is not reported.
        walk(all.get(0));

        System.out.printf("%-8s %5s %9s %7s %8s %6s %8s %9s %9s %9s %5s %9s %8s %8s %9s%n", "cluster", "nodes",
                "resources", "queries", "commands", "spawns", "programs", "messages", "wall_ms", "cpu_ms", "cpu%",
                "child_ms", "us/spawn", "wall/res", "cpu/res");
        Walk previous = null;
        Map<Cluster, Walk> walked = new HashMap<>();
        List<String> growthLines = new ArrayList<>();
        for (Cluster c : all) {
            Walk w = median(c, repeat);
            walked.put(c, w);
            System.out.printf(Locale.ROOT, "%-8s %5d %9d %7d %8d %6d %8d %9d %9.1f %9.1f %5.1f %9.1f %8.1f %8.2f %9.3f%n",
                    c.label(), w.nodes(), w.resources(), w.queries(), w.commands(), w.spawns(), w.programs(),
                    w.messages(),
                    ms(w.wallNs()), ms(w.cpuNs()), 100.0 * w.cpuNs() / w.wallNs(), ms(w.childCpuNs()),
                    w.spawns() == 0 ? 0.0 : w.spawnNs() / 1e3 / w.spawns(),
                    ms(w.wallNs()) / w.resources(), ms(w.cpuNs()) / w.resources());
            if (series.contains(c)) {
                if (previous != null) {
                    double res = ratio(w.resources(), previous.resources());
                    growthLines.add(String.format(Locale.ROOT,
                            "%-8s resources x%.2f  queries x%.2f  spawns x%.2f  wall x%.2f  cpu x%.2f"
                                    + "  (wall/resources %.2f, cpu/resources %.2f, spawns/resources %.2f)",
                            c.label(), res, ratio(w.queries(), previous.queries()),
                            ratio(w.spawns(), previous.spawns()), ratio(w.wallNs(), previous.wallNs()),
                            ratio(w.cpuNs(), previous.cpuNs()), ratio(w.wallNs(), previous.wallNs()) / res,
                            ratio(w.cpuNs(), previous.cpuNs()) / res, ratio(w.spawns(), previous.spawns()) / res));
                }
                previous = w;
            }
        }
        System.out.println();
        System.out.println("processes started, by resource type (type: resources/processes):");
        for (Cluster c : all) {
            StringBuilder b = new StringBuilder(String.format("%-8s", c.label()));
            walked.get(c).byType().forEach((type, v) -> b.append(String.format(" %d:%d/%d", type, v[0], v[1])));
            System.out.println(b);
        }
        System.out.println();
        System.out.println("growth from each size to the next (a ratio per resource above 1 grows faster than the tree):");
        growthLines.forEach(System.out::println);
    }

    private static void heap(List<String> args, int repeat) throws IOException {
        Cluster c = cluster(args.get(0));
        walk(c);
        Walk w = median(c, repeat);
        // Reference measurements of starting a process in this JVM.
        SpawnCount.timeSpawn(20);
        long spawnNs = SpawnCount.timeSpawn(200) / 200;
        SpawnCount.timeFork(5);
        long forkNs = SpawnCount.timeFork(50) / 50;
        long maxHeap = Runtime.getRuntime().maxMemory() >> 20;
        System.out.printf(Locale.ROOT,
                "HEAP heap_mb=%d rss_mb=%d wall_ms=%.1f cpu_ms=%.1f spawns=%d us_per_library_spawn=%.1f"
                        + " us_per_true_spawn=%.1f us_per_fork=%.1f%n",
                maxHeap, rssMb(), ms(w.wallNs()), ms(w.cpuNs()), w.spawns(),
                w.spawns() == 0 ? 0.0 : w.spawnNs() / 1e3 / w.spawns(), spawnNs / 1e3, forkNs / 1e3);
    }

    private static Walk median(Cluster c, int repeat) throws IOException {
        List<Walk> walks = new ArrayList<>();
        for (int i = 0; i < repeat; i++) walks.add(walk(c));
        Set<Long> spawnCounts = new HashSet<>();
        walks.forEach(w -> spawnCounts.add(w.spawns()));
        if (spawnCounts.size() > 1) System.out.println("# " + c.label() + ": spawn counts differ between walks: " + spawnCounts);
        Walk m = walks.get(0);
        return new Walk(med(walks, Walk::wallNs), med(walks, Walk::cpuNs), m.spawns(), m.programs(),
                med(walks, Walk::spawnNs),
                m.commands(), med(walks, Walk::childCpuNs), m.resources(), m.queries(), m.nodes(), m.messages(),
                m.byType());
    }

    private static long med(List<Walk> walks, ToLongFunction<Walk> f) {
        long[] v = walks.stream().mapToLong(f).sorted().toArray();
        return v[v.length / 2];
    }

    /** One full walk of the cluster, measured. */
    static Walk walk(Cluster c) throws IOException {
        TestEnv.setenv("ORVADM_ROOT", c.root().toString());
        TestEnv.setenv("PATH", c.root().resolve("sim/bin") + ":" + PATH);
        long commands0 = lines(c.root().resolve("sim/calls.log"));
        long programs0 = programsSoFar();
        int[] counts = new int[3];  // resources, queries, nodes
        long[] t = new long[6];
        Map<Integer, long[]> byType = new TreeMap<>();  // type -> {resources, spawns}
        String printed = TestEnv.captureStdout(() -> {
            long wall0 = System.nanoTime();
            long cpu0 = SpawnCount.threadCpuNanos();
            long spawns0 = SpawnCount.spawns();
            long spawnNs0 = SpawnCount.spawnNanos();
            long child0 = SpawnCount.childrenCpuNanos();
            ClusterManager manager = new ClusterManager();
            if (manager.getClusterResource(1) != 1) throw new IllegalStateException(c.label() + ": no cluster resource");
            Set<String> nodes = new HashSet<>();
            long[] mark = {spawns0};
            TreeWalker walker = new TreeWalker(true, Integer.MAX_VALUE, new TreeWalker.Listener() {
                @Override public void reached(TreeWalker.Visit v) {
                    if (v.ref().type() == 5) nodes.add(v.ref().name());
                    byType.computeIfAbsent(v.ref().type(), k -> new long[2])[0]++;
                    charge(v);
                }
                @Override public void answered(TreeWalker.Visit v, Query q, int result) { charge(v); }

                // Processes started since the last answer, charged to the resource asked.
                private void charge(TreeWalker.Visit v) {
                    long now = SpawnCount.spawns();
                    byType.get(v.ref().type())[1] += now - mark[0];
                    mark[0] = now;
                }
            });
            walker.walk(new Ref(1, manager.rootName, manager.rootName));
            t[0] = System.nanoTime() - wall0;
            t[1] = SpawnCount.threadCpuNanos() - cpu0;
            t[2] = SpawnCount.spawns() - spawns0;
            t[3] = SpawnCount.spawnNanos() - spawnNs0;
            t[4] = SpawnCount.childrenCpuNanos() - child0;
            counts[0] = walker.resources();
            counts[1] = walker.queries() + 1;  // and getClusterResource
            counts[2] = nodes.size();
        });
        long commands = lines(c.root().resolve("sim/calls.log")) - commands0;
        long programs = programsSoFar() - programs0;
        long messages = printed.chars().filter(ch -> ch == '\n').count();
        return new Walk(t[0], t[1], t[2], programs, t[3], commands, t[4], counts[0], counts[1], counts[2], messages, byType);
    }

    private static long lines(Path p) throws IOException {
        if (!Files.exists(p)) return 0;
        try (var s = Files.lines(p, StandardCharsets.ISO_8859_1)) {
            return s.count();
        }
    }

    private static long rssMb() throws IOException {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith("VmRSS:")) return Long.parseLong(line.replaceAll("[^0-9]", "")) >> 10;
        }
        return -1;
    }

    private static double ms(long ns) { return ns / 1e6; }

    private static double ratio(double a, double b) { return b == 0 ? Double.NaN : a / b; }

}
