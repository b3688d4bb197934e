package com.quoin.orv.console.command;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import com.quoin.orv.console.event.EventJson;
import com.quoin.orv.console.event.EventText;
import com.quoin.orv.console.render.JsonWriter;
import com.quoin.orv.console.walk.ClusterRoot;
import com.quoin.orv.console.walk.ClusterSnapshot;
import java.io.PrintStream;
import java.time.Instant;
import java.time.temporal.ChronoUnit;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * {@code watch [--every SECONDS] [--json]}: walks the tree every period and
 * prints, each line with its time, only what changed since the walk before
 * ({@link WatchChanges}); between the walks, each log message as it arrives
 * from the log source (openSyslog, readSyslog) with the event decodeSyslog
 * makes of it, its resource named as the tree names it. A walk that takes
 * longer than the period stretches the period to fit (walks never overlap),
 * and one line says so. With --json every line is one JSON object. SIGINT or
 * SIGTERM ends it: the commands of a walk under way are ended, that walk
 * prints nothing, and "watch stopped" is the last line; the log source goes
 * with the process.
 */
public final class WatchCommand implements Subcommand {
    static final double DEFAULT_PERIOD = 10;
    /**
     * How long a stop waits for the walk under way to give up, its commands ended as they start: about as
     * long as a walk takes on a busy node, since the walk goes on asking (each command it starts ends at
     * once). A command started after the limit would be left behind, so the limit is generous.
     */
    static final long STOP_WAIT_MILLIS = 30_000;
    /** How often, while stopping, the commands the walk under way has started since are ended. */
    static final long STOP_SWEEP_MILLIS = 50;

    /** Made when the watch starts: the class loads the library, which usage and help never need. */
    private SyslogManager manager;
    private PrintStream out;
    private boolean json;
    private boolean decoding;
    /** Set when a signal ends the watch: the walk under way loses its commands and must not print changes. */
    private volatile boolean stopping;
    /** Counted down when a signal ends the watch: the wait between walks ends with it. */
    private final CountDownLatch stopRequested = new CountDownLatch(1);
    /** Counted down when the walking thread has left its loop. */
    private final CountDownLatch walksEnded = new CountDownLatch(1);
    /** The last complete walk, for naming the resources of events as the tree does; null before the first. */
    private volatile ClusterSnapshot last;

    @Override
    public String name() { return "watch"; }

    @Override
    public String summary() { return "[--every SECONDS] [--json]  print each change of the tree and each event as it comes"; }

    /** The library's lines go to standard error with their time, like watch's own lines. */
    @Override
    public Messages messages(List<String> args) { return Messages.STANDARD_ERROR_TIMED; }

    @Override
    public int run(List<String> args, PrintStream out) throws InterruptedException {
        double period = DEFAULT_PERIOD;
        for (Args a = new Args(args); a.more(); ) {
            String word = a.next();
            switch (word) {
                case "--every" -> period = a.seconds(word, 0.1, 86400);
                case "--json" -> json = true;
                default -> throw Args.unknown(word);
            }
        }
        this.out = out;
        Runtime.getRuntime().addShutdownHook(new Thread(this::stop, "watch-stop"));
        try {
            String cluster = ClusterRoot.name(name());
            if (cluster == null) {
                System.err.println("watch: the library reported no cluster resource");
                return 1;
            }
            startEvents();
            watch(cluster, period);
            return 0;
        } finally {
            walksEnded.countDown();
        }
    }

    /** Walks every period until a signal stops the watch. */
    private void watch(String cluster, double period) throws InterruptedException {
        long periodNanos = (long) (period * 1e9);
        while (!stopping) {
            long start = System.nanoTime();
            ClusterSnapshot walk = ClusterSnapshot.walk(cluster);
            if (stopping) return;  // its commands were ended: what it found is not the cluster's
            String failure = walk.failure();
            if (failure != null) {
                note("failed", "walk failed: " + failure);
            } else if (last == null) {
                note("started", String.format(Locale.ROOT, "watching %s: %d resources, walk %.1f s, every %s s",
                        cluster, walk.resources().size(), walk.seconds(), plain(periodNanos / 1e9)));
                last = walk;
            } else {
                for (WatchChanges.Change c : WatchChanges.between(last, walk)) print(c.text(), c.json(now()));
                last = walk;
            }
            long took = System.nanoTime() - start;
            if (took > periodNanos) {
                long stretched = stretched(took);
                note("overran", String.format(Locale.ROOT, "walk took %.1f s, longer than the %s s period: from now on every %d s",
                        tenths(took), plain(periodNanos / 1e9), stretched));
                periodNanos = TimeUnit.SECONDS.toNanos(stretched);
            } else if (stopRequested.await(periodNanos - took, TimeUnit.NANOSECONDS)) {
                return;
            }
        }
    }

    /** A walk's time in seconds, to the tenth printed. */
    private static double tenths(long nanos) { return Math.round(nanos / 1e8) / 10.0; }

    /**
     * The period that fits a walk that took {@code nanos}: its time as printed, rounded up to whole seconds,
     * and a second more, so that the walks after it (faster once the JVM has compiled the walk) fit too and
     * the overrun is said once, not after every walk.
     */
    static long stretched(long nanos) { return (long) Math.ceil(tenths(nanos)) + 1; }

    /**
     * On SIGINT or SIGTERM: the walk under way is told to print nothing, its commands are ended (also those
     * it starts meanwhile) until it gives up, within a limit, and "watch stopped" is the last line.
     */
    private void stop() {
        stopping = true;
        stopRequested.countDown();
        long deadline = System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(STOP_WAIT_MILLIS);
        try {
            do {
                ChildProcesses.end();
            } while (!walksEnded.await(STOP_SWEEP_MILLIS, TimeUnit.MILLISECONDS) && System.nanoTime() < deadline);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        ChildProcesses.end();
        String time = now();
        print("watch stopped", stoppedLine(time), time, true);
    }

    /** Opens the log source and starts the thread that prints its messages; a note says when there are none. */
    private void startEvents() {
        manager = new SyslogManager();
        decoding = manager.initSyslogRE() == 0;
        if (!decoding) note("note", "the event map cannot be read: messages are shown as they came");
        out.flush();
        if (manager.openSyslog() != 0) {
            note("note", "the log source cannot be opened: no events are shown");
            return;
        }
        Thread reader = new Thread(this::readEvents, "watch-events");
        reader.setDaemon(true);
        reader.start();
    }

    private void readEvents() {
        while (true) {
            SyslogEvent message = new SyslogEvent();
            if (manager.readSyslog(message) != 0) {
                note("note", "reading the log source failed: no more events are shown");
                return;
            }
            SyslogEvent e = new SyslogEvent();
            boolean decoded = decoding && manager.decodeSyslog(message.text, e) == 0;
            String time = now();
            String resource = decoded ? treeName(e) : null;
            String text = decoded
                    ? "event " + e.syslogResourceType + "." + e.syslogMessageNum
                            + (resource == null ? "" : " resource " + resource) + ": " + e.description
                    : "message (not decoded): " + EventText.quoted(message.text);
            print(text, EventJson.inWatch(time, message, decoded ? e : null, resource), time);
        }
    }

    /**
     * The event's resource as the tree names it: a resource of a node (an adapter group, an interconnect
     * adapter) is "NODE.NAME" there, the event's current master being the node; any other name as the event
     * gives it. Null when the event names no resource.
     */
    private String treeName(SyslogEvent e) {
        return treeName(e.resourceName, e.currentMaster, last);
    }

    static String treeName(String name, String master, ClusterSnapshot walk) {
        if (name == null || master == null || walk == null) return name;
        String onNode = master + "." + name;
        for (ClusterSnapshot.Resource r : walk.resources().values())
            if (r.name().equals(onNode)) return onNode;
        return name;
    }

    private static String now() {
        return Instant.now().truncatedTo(ChronoUnit.SECONDS).toString();
    }

    private static String plain(double seconds) {
        return seconds == Math.rint(seconds) ? Long.toString((long) seconds) : Double.toString(seconds);
    }

    /** A line of watch's own: its text, or in JSON {"time", "kind", "message"}. */
    private void note(String kind, String text) {
        String time = now();
        print(text, noteLine(time, kind, text), time);
    }

    private static String noteLine(String time, String kind, String text) {
        StringBuilder b = new StringBuilder();
        new JsonWriter(b, null).beginObject().member("time", time).member("kind", kind).member("message", text).endObject();
        return b.toString();
    }

    private static String stoppedLine(String time) { return noteLine(time, "stopped", "watch stopped"); }

    private void print(String text, String jsonLine) {
        print(text, jsonLine, now());
    }

    private void print(String text, String jsonLine, String time) {
        print(text, jsonLine, time, false);
    }

    /** Prints one line; once the watch is stopping, only the last line. */
    private synchronized void print(String text, String jsonLine, String time, boolean last) {
        if (stopping && !last) return;
        out.println(json ? jsonLine : time + "  " + text);
        out.flush();
    }
}
