package com.quoin.orv.bench;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/**
 * Messages per second that readSyslog delivers from the system journal
 * against journalctl -f -o cat over the same burst, and the CPU a reader
 * blocked in readSyslog costs against an idle journalctl -f. Runs where
 * systemd-journald runs (bench/run_journal_bench.sh starts one in a private
 * mount namespace).
 *
 * <p>Each round logs a burst of N messages with logger(1) while neither
 * reader reads (the journal holds them), then times each reader draining
 * exactly that burst, from the entry before it to the end marker after it;
 * the order of the two alternates between rounds.
 *
 * <p>Arguments: --messages N (default 50000), --rounds R (default 3),
 * --idle SECONDS (default 10).
 */
public final class JournalBench {
    private static final SyslogManager manager = new SyslogManager();

    public static void main(String[] args) throws Exception {
        int messages = 50_000, rounds = 3, idle = 10;
        for (int i = 0; i + 1 < args.length; i += 2) {
            switch (args[i]) {
                case "--messages" -> messages = Integer.parseInt(args[i + 1]);
                case "--rounds" -> rounds = Integer.parseInt(args[i + 1]);
                case "--idle" -> idle = Integer.parseInt(args[i + 1]);
                default -> throw new IllegalArgumentException(args[i]);
            }
        }
        if (manager.openSyslog() != 0) throw new IllegalStateException("openSyslog failed");
        double sumLib = 0, sumCtl = 0;
        for (int r = 0; r < rounds; r++) {
            String start = "start-" + r + "-" + System.nanoTime(), end = "end-" + r + "-" + System.nanoTime();
            log("orvmark", start + "\n");
            drainTo(start);
            String cursor = cursorOf("orvmark", start);
            StringBuilder burst = new StringBuilder();
            for (int i = 1; i <= messages; i++) burst.append("ID[QTRXcluster.vlk.vlkd.1001]: burst ").append(i).append('\n');
            log("orvbench", burst.toString());
            log("orvmark", end + "\n");
            cursorOf("orvmark", end);  // the whole burst is in the journal
            double lib, ctl;
            if (r % 2 == 0) {
                lib = library(end);
                ctl = journalctl(cursor, end);
            } else {
                ctl = journalctl(cursor, end);
                lib = library(end);
            }
            System.out.printf("round %d: readSyslog %.0f msg/s, journalctl -f -o cat %.0f msg/s, ratio %.2f%n",
                    r + 1, messages / lib, messages / ctl, ctl / lib);
            sumLib += lib;
            sumCtl += ctl;
        }
        System.out.printf("mean: readSyslog %.0f msg/s, journalctl -f -o cat %.0f msg/s, ratio %.2f%n",
                rounds * messages / sumLib, rounds * messages / sumCtl, sumCtl / sumLib);
        idleCpu(idle);
    }

    /** Seconds readSyslog takes to deliver every entry up to the marker. */
    private static double library(String end) {
        long t0 = System.nanoTime();
        drainTo(end);
        return (System.nanoTime() - t0) / 1e9;
    }

    private static void drainTo(String marker) {
        for (;;) {
            SyslogEvent e = new SyslogEvent();
            if (manager.readSyslog(e) != 0) throw new IllegalStateException("readSyslog failed");
            if (e.text.endsWith(marker)) return;
        }
    }

    /** Seconds journalctl -f -o cat, started after the cursor, takes to print up to the marker
     * (--no-tail: every entry after the cursor, not the last ten). */
    private static double journalctl(String cursor, String end) throws IOException {
        long t0 = System.nanoTime();
        Process p = new ProcessBuilder("journalctl", "-f", "--no-tail", "-o", "cat", "--after-cursor=" + cursor)
                .redirectError(ProcessBuilder.Redirect.DISCARD).start();
        try (BufferedReader r = new BufferedReader(new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8))) {
            for (String line; (line = r.readLine()) != null; )
                if (line.equals(end)) return (System.nanoTime() - t0) / 1e9;
            throw new IllegalStateException("journalctl ended before " + end);
        } finally {
            p.destroy();
        }
    }

    /** CPU of a thread blocked in readSyslog and of an idle journalctl -f over the same seconds. */
    private static void idleCpu(int seconds) throws Exception {
        ThreadMXBean mx = ManagementFactory.getThreadMXBean();
        String wake = "wake-" + System.nanoTime();
        Thread reader = new Thread(() -> drainTo(wake));
        reader.start();
        Process ctl = new ProcessBuilder("journalctl", "-f", "-o", "cat", "-n", "0")
                .redirectOutput(ProcessBuilder.Redirect.DISCARD).redirectError(ProcessBuilder.Redirect.DISCARD).start();
        Thread.sleep(1000);  // both settled in their wait
        long lib0 = mx.getThreadCpuTime(reader.getId()), ctl0 = cpuOf(ctl.pid()), t0 = System.nanoTime();
        Thread.sleep(seconds * 1000L);
        long lib1 = mx.getThreadCpuTime(reader.getId()), ctl1 = cpuOf(ctl.pid()), t1 = System.nanoTime();
        log("orvmark", wake + "\n");
        reader.join();
        ctl.destroy();
        double wall = (t1 - t0) / 1e9;
        System.out.printf("idle %.1f s: blocked readSyslog thread %.3f ms CPU (%.5f%% of one CPU), "
                        + "idle journalctl -f %.3f ms CPU (%.5f%%)%n",
                wall, (lib1 - lib0) / 1e6, (lib1 - lib0) / 1e7 / wall, (ctl1 - ctl0) / 1e6, (ctl1 - ctl0) / 1e7 / wall);
    }

    /** User and system CPU nanoseconds of a process so far. */
    private static long cpuOf(long pid) throws IOException {
        String stat = Files.readString(Path.of("/proc/" + pid + "/stat"));
        String[] f = stat.substring(stat.lastIndexOf(')') + 2).split(" ");
        long ticks = Long.parseLong(f[11]) + Long.parseLong(f[12]);
        return ticks * 10_000_000L;  // USER_HZ is 100 on Linux
    }

    private static void log(String tag, String lines) throws IOException, InterruptedException {
        Process p = new ProcessBuilder("logger", "-u", "/dev/log", "-t", tag, "--id=1").redirectErrorStream(true).start();
        p.getOutputStream().write(lines.getBytes(StandardCharsets.US_ASCII));
        p.getOutputStream().close();
        p.getInputStream().readAllBytes();
        if (p.waitFor() != 0) throw new IllegalStateException("logger failed");
    }

    /** The cursor of the last entry of tag, once that entry is the marker. */
    private static String cursorOf(String tag, String marker) throws IOException, InterruptedException {
        for (;;) {
            Process p = new ProcessBuilder("journalctl", "-q", "-o", "cat", "-n", "1", "-t", tag, "--show-cursor").start();
            List<String> lines = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8).lines().toList();
            p.waitFor();
            if (lines.size() == 2 && lines.get(0).equals(marker) && lines.get(1).startsWith("-- cursor: "))
                return lines.get(1).substring("-- cursor: ".length());
        }
    }
}
