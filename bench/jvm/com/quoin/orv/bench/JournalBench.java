package com.quoin.orv.bench;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import java.io.IOException;
import java.io.InputStream;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/**
 * Messages per second that readSyslog delivers from the system journal, and
 * the CPU per message it costs (its thread and its journalctl), against
 * journalctl -f -o cat, journalctl -f -o export with the library's fields,
 * and a bare sd-journal loop (bench/journal_bare_reader.c) over the same
 * burst; and the CPU a reader blocked in readSyslog costs against an idle
 * journalctl -f. Runs where
 * systemd-journald runs (bench/run_journal_bench.sh starts one in a private
 * mount namespace).
 *
 * <p>Each round logs a burst of N messages with logger(1) while neither
 * reader reads (the journal holds them), then times each reader draining
 * exactly that burst, from the entry before it to the end marker after it;
 * each reader goes first in turn. The bare reader's path is the system
 * property orvadm.bench.bare.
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
        String bare = System.getProperty("orvadm.bench.bare");
        String[] names = {"readSyslog", "journalctl -f -o cat", "journalctl -f -o export", "bare sd-journal"};
        double[] seconds = new double[names.length];
        long[] cpu = new long[names.length];
        long readerCpu = 0;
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
            Run[] runs = new Run[names.length];
            for (int k = 0; k < names.length; k++) {
                int which = (k + r) % names.length;  // each reader first in turn
                runs[which] = switch (which) {
                    case 0 -> library(end);
                    case 1 -> child(List.of("journalctl", "-f", "--no-tail", "-o", "cat", "--after-cursor=" + cursor), end);
                    case 2 -> child(List.of("journalctl", "-f", "--no-tail", "-o", "export", "--output-fields=" + FIELDS,
                            "--after-cursor=" + cursor), end);
                    default -> child(List.of(bare, cursor, end), end);
                };
            }
            StringBuilder line = new StringBuilder("round " + (r + 1) + ":");
            for (int k = 0; k < names.length; k++) {
                seconds[k] += runs[k].seconds;
                if (k == 0) readerCpu += runs[k].readerNs;
                cpu[k] += runs[k].cpuNs;
                line.append(String.format(" %s %.0f msg/s %.2f us CPU/msg;", names[k], messages / runs[k].seconds,
                        runs[k].cpuNs / 1e3 / messages));
            }
            System.out.println(line);
        }
        System.out.printf("mean msg/s: readSyslog %.0f, journalctl -o cat %.0f, journalctl -o export %.0f, bare sd-journal %.0f%n",
                rounds * messages / seconds[0], rounds * messages / seconds[1], rounds * messages / seconds[2],
                rounds * messages / seconds[3]);
        System.out.printf("mean CPU us per message: readSyslog %.2f (its thread %.2f, its reader process %.2f), "
                        + "journalctl -o cat %.2f, journalctl -o export %.2f, bare sd-journal %.2f%n",
                cpu[0] / 1e3 / rounds / messages, (cpu[0] - readerCpu) / 1e3 / rounds / messages,
                readerCpu / 1e3 / rounds / messages, cpu[1] / 1e3 / rounds / messages, cpu[2] / 1e3 / rounds / messages,
                cpu[3] / 1e3 / rounds / messages);
        System.out.printf("ratios: readSyslog / journalctl -o cat (msg/s) %.2f; readSyslog / bare sd-journal (msg/s) %.2f; "
                        + "journalctl -o export / -o cat (msg/s) %.2f; CPU per message readSyslog / bare sd-journal %.2f%n",
                seconds[1] / seconds[0], seconds[3] / seconds[0], seconds[1] / seconds[2], (double) cpu[0] / cpu[3]);
        idleCpu(idle);
    }

    private static boolean reported;

    /** The fields the library asks journalctl for. */
    private static final String FIELDS = "MESSAGE,SYSLOG_IDENTIFIER,SYSLOG_PID,_PID,_COMM,SYSLOG_FACILITY,PRIORITY,_TRANSPORT";

    /** Wall seconds of a drain, and the CPU nanoseconds it cost (user and system). */
    private record Run(double seconds, long cpuNs, long readerNs) {}

    /** readSyslog delivering every entry up to the marker: the CPU of this thread and of the library's reader
     * process (its own orvadm-journal-reader, or journalctl without it). */
    private static Run library(String end) throws IOException {
        List<ProcessHandle> ctl = ProcessHandle.current().children().filter(p -> {
            String c = p.info().command().orElse("");
            return c.endsWith("/journalctl") || c.endsWith("/orvadm-journal-reader");
        }).toList();
        if (ctl.size() != 1) throw new IllegalStateException("the library runs " + ctl.size() + " journal readers");
        if (!reported) {
            System.out.println("the library reads the journal with " + ctl.get(0).info().command().orElse("?"));
            reported = true;
        }
        ThreadMXBean mx = ManagementFactory.getThreadMXBean();
        long c0 = cpuOf(ctl.get(0).pid()), m0 = mx.getCurrentThreadCpuTime(), t0 = System.nanoTime();
        drainTo(end);
        long t1 = System.nanoTime(), m1 = mx.getCurrentThreadCpuTime(), c1 = cpuOf(ctl.get(0).pid());
        return new Run((t1 - t0) / 1e9, (m1 - m0) + (c1 - c0), c1 - c0);
    }

    private static void drainTo(String marker) {
        for (;;) {
            SyslogEvent e = new SyslogEvent();
            if (manager.readSyslog(e) != 0) throw new IllegalStateException("readSyslog failed");
            if (e.text.endsWith(marker)) return;
        }
    }

    /** A reader process started after the cursor, until its output holds the marker and a newline;
     * its CPU read while it still runs (journalctl --no-tail: every entry after the cursor, not the last ten). */
    private static Run child(List<String> command, String end) throws IOException {
        byte[] marker = (end + "\n").getBytes(StandardCharsets.US_ASCII);
        long t0 = System.nanoTime();
        Process p = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.DISCARD).start();
        try (InputStream in = p.getInputStream()) {
            byte[] buf = new byte[65536 + marker.length];
            int kept = 0;
            for (int n; (n = in.read(buf, kept, buf.length - kept)) > 0; ) {
                int len = kept + n;
                if (indexOf(buf, len, marker) >= 0) return new Run((System.nanoTime() - t0) / 1e9, cpuOf(p.pid()), cpuOf(p.pid()));
                kept = Math.min(marker.length - 1, len);
                System.arraycopy(buf, len - kept, buf, 0, kept);
            }
            throw new IllegalStateException(command.get(0) + " ended before " + end);
        } finally {
            p.destroy();
        }
    }

    private static int indexOf(byte[] buf, int len, byte[] needle) {
        outer:
        for (int i = 0; i + needle.length <= len; i++) {
            for (int k = 0; k < needle.length; k++)
                if (buf[i + k] != needle[k]) continue outer;
            return i;
        }
        return -1;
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
