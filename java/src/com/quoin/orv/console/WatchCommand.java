package com.quoin.orv.console;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import java.io.PrintStream;
import java.time.Instant;
import java.time.temporal.ChronoUnit;
import java.util.List;
import java.util.Locale;

/**
 * {@code watch [--every SECONDS] [--json]}: walks the tree every period and
 * prints, each line with its time, only what changed since the walk before
 * ({@link WatchChanges}); between the walks, each log message as it arrives
 * from the log source (openSyslog, readSyslog) with the event decodeSyslog
 * makes of it. A walk that takes longer than the period is followed at once
 * by the next (walks never overlap) and a line says it overran. With --json
 * every line is one JSON object. SIGINT or SIGTERM ends it: the commands of
 * a walk under way are ended, and the log source goes with the process.
 */
final class WatchCommand implements Subcommand {
    static final double DEFAULT_PERIOD = 10;

    private final SyslogManager manager = new SyslogManager();
    private PrintStream out;
    private boolean json;
    private boolean decoding;
    /** Set when a signal ends the watch: the walk under way loses its commands and must not print changes. */
    private volatile boolean stopping;

    @Override
    public String name() { return "watch"; }

    @Override
    public String summary() { return "[--every SECONDS] [--json]  print each change of the tree and each event as it comes"; }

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
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            stopping = true;
            ChildProcesses.end();
            String time = now();
            print("watch stopped", stoppedLine(time), time, true);
        }));
        String cluster = ClusterRoot.name(name());
        if (cluster == null) {
            System.err.println("watch: the library reported no cluster resource");
            return 1;
        }
        startEvents();
        ClusterSnapshot last = null;
        long periodNanos = (long) (period * 1e9);
        while (true) {
            long start = System.nanoTime();
            ClusterSnapshot walk = ClusterSnapshot.walk(cluster);
            String failure = walk.failure();
            if (failure != null) {
                note("failed", "walk failed: " + failure);
            } else if (last == null) {
                note("started", String.format(Locale.ROOT, "watching %s: %d resources, walk %.1f s, every %s s",
                        cluster, walk.resources().size(), walk.seconds(), plain(period)));
                last = walk;
            } else {
                for (WatchChanges.Change c : WatchChanges.between(last, walk)) print(c.text(), c.json(now()));
                last = walk;
            }
            long took = System.nanoTime() - start;
            if (took > periodNanos) {
                note("overran", String.format(Locale.ROOT, "walk took %.1f s, longer than the %s s period: the next starts now",
                        took / 1e9, plain(period)));
            } else {
                Thread.sleep((periodNanos - took) / 1_000_000, (int) ((periodNanos - took) % 1_000_000));
            }
        }
    }

    /** Opens the log source and starts the thread that prints its messages; a note says when there are none. */
    private void startEvents() {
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
            String text = decoded
                    ? "event " + e.syslogResourceType + "." + e.syslogMessageNum
                            + (e.resourceName == null ? "" : " resource " + e.resourceName) + ": " + e.description
                    : "message (not decoded): " + EventText.quoted(message.text);
            print(text, EventJson.inWatch(time, message, decoded ? e : null), time);
        }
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
