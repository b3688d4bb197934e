package com.quoin.orv.bench;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/**
 * Events per second through SyslogManager.decodeSyslog, the JNI entry point
 * the event monitor calls for every log message: the messages of a fixture
 * written by bench_decode_mix (one per line), decoded against the event map
 * that initSyslogRE loads from the cluster root (ORVADM_ROOT).
 *
 * <pre>
 *   DecodeBench --messages FILE [--warmup SECONDS] [--rounds N] [--round SECONDS]
 * </pre>
 *
 * First one pass over the messages, each into a new event object, prints
 * {@code FIXTURE messages=N decoded=D checksum=H}: H hashes the decoded
 * events' fields as bench_decode_mix does, so the driver script can check
 * that both decoded the same events. Then the JIT is warmed up by passes for
 * the warm-up time, and each round makes passes for the round time;
 * {@code JVM ns_per_event=T events_per_s=R} is the median of the rounds.
 * Everything is printed to standard error: standard output carries the
 * library's messages about the messages that do not decode.
 *
 * <p>The event object has plain setters (the reference SyslogEvent records
 * every callback as text for the tests, which would be measured instead of
 * the library).
 */
public final class DecodeBench {
    private DecodeBench() {}

    /** An event whose setters only store the value, as a server's would. */
    static final class PlainEvent extends SyslogEvent {
        @Override public void setResourceName(String v) { resourceName = v; }
        @Override public void setSyslogResourceType(String v) { syslogResourceType = v; }
        @Override public void setSyslogMessageNum(int v) { syslogMessageNum = v; }
        @Override public void setDescription(String v) { description = v; }
        @Override public void setCurrentMaster(String v) { currentMaster = v; }
        @Override public void setDataServiceType(String v) { dataServiceType = v; }
        @Override public void setDataServiceSpecific(String v) { dataServiceSpecific = v; }
        @Override public void setMisc(String v) { misc = v; }
    }

    /** 64-bit FNV-1a over the fields, as bench_decode_mix hashes them. */
    static final class Hash {
        long h = 0xcbf29ce484222325L;

        void add(byte b) { h = (h ^ (b & 0xff)) * 0x100000001b3L; }

        void field(String s) {
            if (s != null) for (byte b : s.getBytes(StandardCharsets.UTF_8)) add(b);
            add((byte) 0x1f);
        }

        void event(SyslogEvent e) {
            field(e.syslogResourceType);
            field(Integer.toString(e.syslogMessageNum));
            field(e.description);
            field(e.resourceName);
            field(e.currentMaster);
            field(e.misc);
            field(e.dataServiceType);
            add((byte) 0x1e);
        }
    }

    public static void main(String[] args) throws IOException {
        Path messagesFile = null;
        double warmup = 3, round = 1;
        int rounds = 5;
        for (int i = 0; i + 1 < args.length; i += 2) {
            switch (args[i]) {
                case "--messages" -> messagesFile = Path.of(args[i + 1]);
                case "--warmup" -> warmup = Double.parseDouble(args[i + 1]);
                case "--rounds" -> rounds = Integer.parseInt(args[i + 1]);
                case "--round" -> round = Double.parseDouble(args[i + 1]);
                default -> throw new IllegalArgumentException("unknown option " + args[i]);
            }
        }
        if (messagesFile == null) throw new IllegalArgumentException("--messages FILE is needed");
        List<String> lines = Files.readAllLines(messagesFile, StandardCharsets.UTF_8);
        String[] messages = lines.toArray(new String[0]);

        SyslogManager manager = new SyslogManager();
        if (manager.initSyslogRE() != 0) {
            System.err.println("DecodeBench: initSyslogRE failed (is ORVADM_ROOT set and the map there?)");
            System.exit(1);
        }

        Hash hash = new Hash();
        int decoded = 0;
        for (String m : messages) {
            PlainEvent e = new PlainEvent();
            if (manager.decodeSyslog(m, e) == 0) {
                decoded++;
                hash.event(e);
            }
        }
        System.out.flush();
        System.err.printf(Locale.ROOT, "FIXTURE messages=%d decoded=%d checksum=%016x%n", messages.length, decoded, hash.h);
        if (decoded == 0) System.exit(1);

        PlainEvent event = new PlainEvent();
        long end = System.nanoTime() + (long) (warmup * 1e9);
        while (System.nanoTime() < end) pass(manager, messages, event, decoded);

        double[] nsPerEvent = new double[rounds];
        for (int r = 0; r < rounds; r++) {
            long passes = 0, start = System.nanoTime(), stop = start + (long) (round * 1e9), now;
            do {
                pass(manager, messages, event, decoded);
                passes++;
                now = System.nanoTime();
            } while (now < stop);
            nsPerEvent[r] = (double) (now - start) / (passes * messages.length);
            System.err.printf(Locale.ROOT, "round %d: %d passes, %.1f ns per event%n", r + 1, passes, nsPerEvent[r]);
        }
        manager.freeSyslogRE();
        Arrays.sort(nsPerEvent);
        double median = rounds % 2 == 1 ? nsPerEvent[rounds / 2]
                : (nsPerEvent[rounds / 2 - 1] + nsPerEvent[rounds / 2]) / 2;
        System.err.printf(Locale.ROOT, "JVM ns_per_event=%.1f events_per_s=%.0f%n", median, 1e9 / median);
    }

    /** One pass over the messages into one event object; every pass must decode as many as the first. */
    private static void pass(SyslogManager manager, String[] messages, PlainEvent event, int expected) {
        int decoded = 0;
        for (String m : messages) {
            event.resourceName = event.currentMaster = event.misc = event.dataServiceType = null;
            if (manager.decodeSyslog(m, event) == 0) decoded++;
        }
        if (decoded != expected)
            throw new IllegalStateException("a pass decoded " + decoded + " messages, the first " + expected);
    }
}
