package com.quoin.orv.console.serve;

import com.quoin.orv.console.Version;
import com.quoin.orv.console.render.JsonTree;
import com.quoin.orv.console.render.JsonWriter;
import com.quoin.orv.console.render.MetricsText;
import com.quoin.orv.console.walk.ClusterSnapshot;
import com.quoin.orv.console.walk.Providers;
import com.quoin.orv.console.walk.WalkedTree;
import java.nio.charset.StandardCharsets;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.ConcurrentHashMap;
import java.util.function.Function;
import java.util.function.Supplier;

/**
 * The walks that serve answers from. One thread of its own obtains the
 * cluster (which waits while this node is not a member) and then walks the
 * tree at once and again every period (a walk longer than the period is
 * followed at once by the next; walks never overlap). A request reads the
 * last finished walk and never waits for one, so how long a walk takes
 * never decides whether a scrape is answered. It also keeps the counters
 * that span walks: failed queries, moves of a logical host's current
 * primary, and the events the log reader decoded.
 */
public final class SharedWalk {
    /** The last finished walk and what follows from it (its tree's document when it succeeded), replaced whole when a walk ends. */
    public record Last(boolean joined, String cluster, ClusterSnapshot walk, boolean ok, String failure, double lastSuccess,
                       byte[] treeJson) {}

    private final Supplier<String> root;
    private final Function<String, ClusterSnapshot> walker;
    private final long periodNanos;
    private final String version = Version.get();
    private volatile Last last = new Last(false, null, null, false, null, Double.NaN, null);
    private final Map<String, Long> queryFailures = new TreeMap<>();
    private final Map<String, Long> primaryChanges = new TreeMap<>();
    /** Per logical host, the last current primary a walk found (none is not remembered). */
    private final Map<String, String> primaries = new TreeMap<>();
    private final Map<List<String>, Long> events = new ConcurrentHashMap<>();
    private Thread thread;

    /**
     * @param root obtains the cluster's name (null: none), waiting while this node is not a member
     * @param walker walks the tree of the named cluster
     */
    public SharedWalk(Supplier<String> root, Function<String, ClusterSnapshot> walker, double periodSeconds) {
        this.root = root;
        this.walker = walker;
        this.periodNanos = (long) (periodSeconds * 1e9);
        for (Providers.Query q : WalkedTree.LOSSY) queryFailures.put(MetricsText.query(q), 0L);
    }

    /** Starts the walking thread (a daemon: it ends with the process). */
    public synchronized void start() {
        thread = new Thread(this::run, "serve-walks");
        thread.setDaemon(true);
        thread.start();
    }

    /** The last finished walk; never waits. */
    public Last last() { return last; }

    /** Counts one decoded event. */
    void event(String messageId, String priority) {
        events.merge(List.of(messageId, priority), 1L, Long::sum);
    }

    /** What /metrics answers now. */
    public String metrics() {
        Last l = last;
        MetricsText.Counters c;
        synchronized (this) {
            c = new MetricsText.Counters(new TreeMap<>(queryFailures), new TreeMap<>(primaryChanges), new LinkedHashMap<>());
        }
        events.entrySet().stream().sorted(Comparator.comparing(e -> String.join("\u0000", e.getKey())))
                .forEach(e -> c.events().put(e.getKey(), e.getValue()));
        return MetricsText.of(new MetricsText.Exported(version, l.joined(), l.walk(), l.ok(), l.lastSuccess(), c));
    }

    /** One line for /healthz: what the server can tell now. */
    public String health() {
        Last l = last;
        if (!l.joined()) return "waiting: this node is not a cluster member yet";
        if (l.cluster() == null) return "failed: the library reported no cluster resource";
        if (l.failure() != null) return "failed: the last walk failed: " + l.failure();
        if (l.walk() == null) return "starting: the first walk of " + l.cluster() + " is under way";
        return "ok";
    }

    private void run() {
        String cluster;
        while (true) {
            cluster = root.get();
            last = new Last(true, cluster, null, false, null, Double.NaN, null);
            if (cluster != null) break;
            if (!pause(periodNanos)) return;
        }
        while (true) {
            long start = System.nanoTime();
            ClusterSnapshot walk;
            String failure;
            try {
                walk = walker.apply(cluster);
                failure = walk.failure();
            } catch (RuntimeException e) {
                walk = null;
                failure = String.valueOf(e);
            }
            finished(cluster, walk, failure);
            long took = System.nanoTime() - start;
            if (!pause(periodNanos - took)) return;
        }
    }

    private void finished(String cluster, ClusterSnapshot walk, String failure) {
        Last before = last;
        boolean ok = walk != null && failure == null;
        byte[] json = null;
        if (ok) {
            StringBuilder doc = new StringBuilder();
            JsonTree.write(walk.tree(), new JsonWriter(doc, "  "));
            json = doc.append('\n').toString().getBytes(StandardCharsets.UTF_8);
        }
        synchronized (this) {
            if (walk != null)
                walk.tree().lossyFailures().forEach((q, n) -> queryFailures.merge(MetricsText.query(q), (long) n, Long::sum));
            if (ok) {
                for (ClusterSnapshot.Resource lh : walk.ofType(ClusterSnapshot.LOGICAL_HOST_TYPE)) {
                    primaryChanges.putIfAbsent(lh.name(), 0L);
                    String now = lh.currentPrimary();
                    if (now == null) continue;
                    String was = primaries.put(lh.name(), now);
                    if (was != null && !was.equals(now)) primaryChanges.merge(lh.name(), 1L, Long::sum);
                }
            }
        }
        last = new Last(true, cluster, walk, ok, failure, ok ? walk.endedAt() : before.lastSuccess(), json);
    }

    /** Sleeps; false when the thread was interrupted (the server is stopping). */
    private static boolean pause(long nanos) {
        if (nanos <= 0) return !Thread.currentThread().isInterrupted();
        try {
            Thread.sleep(nanos / 1_000_000, (int) (nanos % 1_000_000));
            return true;
        } catch (InterruptedException e) {
            return false;
        }
    }

    /** Stops the walking thread: a pause ends at once; a walk under way loses its commands to the caller. */
    public synchronized void stop() {
        if (thread != null) thread.interrupt();
    }
}
