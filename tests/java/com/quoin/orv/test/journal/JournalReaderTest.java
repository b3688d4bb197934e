package com.quoin.orv.test.journal;

import static com.quoin.orv.test.SyslogTestSupport.run;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import com.quoin.orv.test.ConsoleProcess;
import com.quoin.orv.test.ReopenLoad;
import com.quoin.orv.test.SyslogTestSupport;
import com.quoin.orv.test.TestEnv;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * openSyslog and readSyslog on a node where systemd-journald runs: a real
 * journald, started here in the private mount namespace that
 * tests/journal/run_in_namespace.sh makes (no installation root, /dev/log
 * the link to journald's socket, as on a node), fed by logger(1), by
 * logger --journald for native fields and by syslog(3).
 */
class JournalReaderTest {
    private static final Path JOURNAL = Path.of("/run/systemd/journal");
    private static final Path DEV_LOG = Path.of("/dev/log");
    private static Process journald;
    private final SyslogManager manager = new SyslogManager();

    @BeforeAll
    static void startJournald() throws Exception {
        assertTrue(List.of("orvadm-journal-reader", "journalctl").contains(READER), "orvadm.journal.reader: " + READER);
        assertEquals("1", System.getenv("ORVADM_IN_NAMESPACE"),
                "the journal suites run only inside tests/journal/run_in_namespace.sh");
        assertEquals(null, System.getenv("ORVADM_ROOT"));
        startJournaldProcess();
    }

    @AfterAll
    static void stopJournald() throws Exception {
        if (journald != null) {
            journald.destroy();
            assertTrue(journald.waitFor(ConsoleProcess.WAIT_SECONDS, TimeUnit.SECONDS), "systemd-journald did not end");
        }
    }

    private static void startJournaldProcess() throws IOException {
        journald = new ProcessBuilder("/lib/systemd/systemd-journald").redirectErrorStream(true)
                .redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
        // Ready once it takes messages: a marker logged natively is in the journal.
        String marker = "journald-ready-" + System.nanoTime();
        while (!Files.exists(JOURNAL.resolve("socket")) || !Files.exists(JOURNAL.resolve("dev-log"))) {
            assertTrue(journald.isAlive(), "systemd-journald ended");
            Thread.onSpinWait();
        }
        syncLog(marker);
    }

    private static void restartJournald() throws Exception {
        journald.destroy();
        assertTrue(journald.waitFor(ConsoleProcess.WAIT_SECONDS, TimeUnit.SECONDS), "systemd-journald did not end");
        Files.deleteIfExists(JOURNAL.resolve("socket"));
        Files.deleteIfExists(JOURNAL.resolve("dev-log"));
        startJournaldProcess();
    }

    /** Logs a line and waits until the journal holds it. */
    private static void syncLog(String marker) {
        run(List.of("logger", "-u", DEV_LOG.toString(), "-t", "orvsync", marker), new byte[0]);
        while (!run(List.of("journalctl", "-q", "-o", "cat", "-t", "orvsync", "-n", "1"), new byte[0]).contains(marker))
            Thread.onSpinWait();
    }

    private static void logger(String... args) {
        List<String> cmd = new ArrayList<>(List.of("logger", "-u", DEV_LOG.toString()));
        cmd.addAll(List.of(args));
        run(cmd, new byte[0]);
    }

    private static void native_(String fields) {
        run(List.of("logger", "--journald"), fields.getBytes(StandardCharsets.UTF_8));
    }

    private SyslogEvent read() {
        SyslogEvent e = new SyslogEvent();
        assertEquals(0, manager.readSyslog(e));
        return e;
    }

    /** The next event whose text begins with prefix; journald's own entries and markers are passed over. */
    private SyslogEvent readFrom(String prefix) {
        for (;;) {
            SyslogEvent e = read();
            if (e.text.startsWith(prefix)) return e;
            assertTrue(e.text.startsWith("systemd-journald[") || e.text.startsWith("orvsync["), e.text);
        }
    }

    private static List<String> calls(int facility, int priority, String text) {
        return List.of("setFacility(" + facility + ")", "setPriority(" + priority + ")", "setText(" + text + ")");
    }

    @BeforeEach
    void open() {
        String out = TestEnv.captureStdout(() -> assertEquals(0, manager.openSyslog()));
        assertEquals("ORV:: SyslogReaderImpl: reading the system journal\n", out);
    }

    @Test
    void everyClassFromEverySender() throws Exception {
        String[][] cases = {
            {"user.emerg", "2", "1"}, {"daemon.alert", "2", "1"}, {"auth.crit", "2", "1"},
            {"mail.err", "2", "2"}, {"news.warning", "2", "3"}, {"local0.notice", "2", "3"},
            {"daemon.info", "2", "4"}, {"local7.debug", "2", "4"},
        };
        for (String[] c : cases) logger("-p", c[0], "-t", "orvtest", "--id=4242", "ID[QTRXcluster.vlk.vlkd.1001]: " + c[0]);
        for (String[] c : cases)
            assertEquals(calls(Integer.parseInt(c[1]), Integer.parseInt(c[2]),
                    "orvtest[4242]: ID[QTRXcluster.vlk.vlkd.1001]: " + c[0]), readFrom("orvtest").calls());

        // Native fields: the kernel facility, and an entry with neither field,
        // which keeps the last priority word.
        native_("MESSAGE=kernel side\nSYSLOG_FACILITY=0\nPRIORITY=3\nSYSLOG_IDENTIFIER=orvkern\nSYSLOG_PID=77\n");
        native_("MESSAGE=no priority\nSYSLOG_IDENTIFIER=orvnone\nSYSLOG_PID=78\n");
        assertEquals(calls(1, 2, "orvkern[77]: kernel side"), readFrom("orvkern").calls());
        assertEquals(calls(1, 2, "orvnone[78]: no priority"), readFrom("orvnone").calls());

        // syslog(3), through /dev/log, with the sender's PID.
        Process p = new ProcessBuilder(Path.of(TestEnv.buildDir(), "orvadm_syslog_send").toString(), "orvsys", "19", "4",
                "from syslog(3)").redirectErrorStream(true).start();
        assertTrue(p.waitFor(ConsoleProcess.WAIT_SECONDS, TimeUnit.SECONDS), "orvadm_syslog_send did not end");
        assertEquals(0, p.exitValue());
        assertEquals(calls(2, 3, "orvsys[" + p.pid() + "]: from syslog(3)"), readFrom("orvsys").calls());

        // 3,000 bytes: the first 1024 of the text.
        String big = "x".repeat(3000);
        logger("--size", "4000", "-p", "user.info", "-t", "orvbig", "--id=5", big);
        String text = readFrom("orvbig").text;
        assertEquals(("orvbig[5]: " + big).substring(0, 1024), text);
    }

    @Test
    void aMessageLoggedBeforeTheOpenIsNotDelivered() {
        syncLog("before-" + System.nanoTime());  // in the journal before the open
        logger("-t", "orvbefore", "--id=1", "before");
        while (!run(List.of("journalctl", "-q", "-o", "cat", "-t", "orvbefore", "-n", "1"), new byte[0]).contains("before"))
            Thread.onSpinWait();
        open();
        logger("-t", "orvafter", "--id=2", "after");
        assertEquals("orvafter[2]: after", read().text);
    }

    @Test
    void aBurstIsDeliveredWholeInOrderOnce() {
        int n = 10_000;
        StringBuilder lines = new StringBuilder();
        for (int i = 1; i <= n; i++) lines.append("burst ").append(i).append('\n');
        run(List.of("logger", "-u", DEV_LOG.toString(), "-t", "orvburst", "--id=9"),
                lines.toString().getBytes(StandardCharsets.US_ASCII));
        for (int i = 1; i <= n; i++) assertEquals("orvburst[9]: burst " + i, readFrom("orvburst").text);
        logger("-t", "orvend", "--id=1", "end");
        assertEquals("orvend[1]: end", readFrom("orv").text);  // nothing twice
    }

    @Test
    void readingGoesOnAcrossRotationVacuumingAndARestart() throws Exception {
        logger("-t", "orvrot", "--id=1", "before rotation");
        assertEquals("orvrot[1]: before rotation", readFrom("orvrot").text);
        run(List.of("journalctl", "--rotate"), new byte[0]);
        logger("-t", "orvrot", "--id=2", "after rotation");
        assertEquals("orvrot[2]: after rotation", readFrom("orvrot").text);
        run(List.of("journalctl", "--vacuum-files=1"), new byte[0]);
        logger("-t", "orvrot", "--id=3", "after vacuuming");
        assertEquals("orvrot[3]: after vacuuming", readFrom("orvrot").text);

        // journald restarts while readSyslog blocks; the next message still arrives.
        ExecutorService reader = Executors.newSingleThreadExecutor();
        try {
            Future<SyslogEvent> next = reader.submit(() -> readFrom("orvrot"));
            restartJournald();
            logger("-t", "orvrot", "--id=4", "after the restart");
            assertEquals("orvrot[4]: after the restart", next.get(120, TimeUnit.SECONDS).text);
        } finally {
            reader.shutdownNow();
        }
    }

    @Test
    void noDescriptorPerCallAndNoSocketFileOfTheLibrary() throws Exception {
        String link = Files.readSymbolicLink(DEV_LOG).toString();
        logger("-t", "orvfd", "--id=1", "first");
        readFrom("orvfd");
        int open = TestEnv.openDescriptors();
        for (int i = 0; i < 50; i++) logger("-t", "orvfd", "--id=1", "m" + i);
        for (int i = 0; i < 50; i++) readFrom("orvfd");
        assertEquals(open, TestEnv.openDescriptors());
        open();  // a second open replaces the journal, keeps no other
        assertEquals(open, TestEnv.openDescriptors());
        assertTrue(Files.isSymbolicLink(DEV_LOG));
        assertEquals(link, Files.readSymbolicLink(DEV_LOG).toString());
        try (var files = Files.list(DEV_LOG.getParent())) {
            assertTrue(files.noneMatch(f -> f.getFileName().toString().startsWith(".orvadm-")));
        }
    }

    @Test
    void theConsoleFollowsTheJournalAndSaysSo() throws Exception {
        Path map = Path.of("/opt/QTRXcluster/orvadm/lib/eventmap.dat");
        Files.createDirectories(map.getParent());
        Files.writeString(map, "QTRXcluster.vlk.vlkd\t1001\tadapter ([0-9]+)$0 on (.*)$1\n");
        // Each wait on the console is bounded (ConsoleProcess.WAIT_SECONDS) and
        // fails with what it printed.
        String reading = "ORV:: SyslogReaderImpl: reading the system journal\n";
        ConsoleProcess.Running console = ConsoleProcess.Running.of(new ProcessBuilder("java", "-Xcheck:jni",
                "-Dorvadm.library=" + System.getProperty("orvadm.library"), "-cp",
                Path.of(TestEnv.buildDir(), "java", "classes").toString(), "com.quoin.orv.console.Console", "events",
                "--follow", "--count", "1").redirectErrorStream(true));
        console.awaitOutput(reading);
        logger("-p", "daemon.err", "-t", "vlkd", "--id=3", "ID[QTRXcluster.vlk.vlkd.1001]: adapter 1 on node2");
        ConsoleProcess.Result result = console.finish();
        assertEquals(0, result.status(), result.both());
        assertTrue(result.out().startsWith(reading), result.both());
        String rest = result.out().substring(reading.length());
        assertTrue(rest.startsWith("message 1: facility other, priority error: "
                + "\"vlkd[3]: ID[QTRXcluster.vlk.vlkd.1001]: adapter 1 on node2\"\n"), rest);
        assertTrue(rest.contains("  current master:    \"node2\"\n"), rest);
        assertTrue(!rest.contains("WARNING"), rest);
    }

    @Test
    void aJournalThatCannotBeReadFallsBackWithOneLine() throws Exception {
        String path = System.getenv("PATH");
        TestEnv.setenv("PATH", "/nonexistent");
        if (READER.equals("orvadm-journal-reader")) {
            // The library's own reader needs no journalctl.
            try {
                open();
                assertEquals(1, journalReaders().size());
            } finally {
                TestEnv.setenv("PATH", path);
            }
            logger("-t", "orvown", "--id=1", "without journalctl");
            assertEquals("orvown[1]: without journalctl", readFrom("orvown").text);
            return;
        }
        try {
            // The next source is the log device, which journald owns here,
            // and the library's own socket has no directory on this node.
            String out = TestEnv.captureStdout(() -> assertEquals(-1, manager.openSyslog()));
            assertEquals("ORV:: SyslogReaderImpl: the system journal cannot be read: cannot run journalctl\n"
                    + "ORV:: SyslogReaderImpl: failed to open /dev/log\n", out);
            assertTrue(Files.isSymbolicLink(DEV_LOG));
        } finally {
            TestEnv.setenv("PATH", path);
        }
        open();
        logger("-t", "orvback", "--id=1", "back");
        assertEquals("orvback[1]: back", readFrom("orvback").text);
    }

    /** A stand-in program: checks its arguments as the real one would, notes its start, does what, then waits. */
    private static void standIn(Path file, String name, String check, String what, String marker) throws IOException {
        Files.createDirectories(file.getParent());
        Files.writeString(file, "#!/bin/bash\n"
                + "printf '%s\\n' \"$@\" > '" + file + ".args'\n"
                + check + " || { echo \"" + name + ": unexpected arguments: $*\" >&2; exit 1; }\n"
                + what + "\n"
                + "exec -a " + marker + " sleep 600\n");
        assertTrue(file.toFile().setExecutable(true));
    }

    /** The processes whose command line holds marker. */
    private static List<Long> processesOf(String marker) {
        byte[] wanted = marker.getBytes(StandardCharsets.US_ASCII);
        return ProcessHandle.allProcesses().filter(p -> {
            try {
                String line = new String(Files.readAllBytes(Path.of("/proc", Long.toString(p.pid()), "cmdline")),
                        StandardCharsets.ISO_8859_1);
                return line.contains(new String(wanted, StandardCharsets.ISO_8859_1));
            } catch (IOException gone) {
                return false;
            }
        }).map(ProcessHandle::pid).toList();
    }

    @Test
    void anOpenThatNoReaderAnswersEndsWithinItsBound() throws Exception {
        // A copy of the library (a variant with state of its own) beside a
        // stand-in own reader that never finishes its first frame, and a
        // stand-in journalctl first on PATH, or the real one (null), for the
        // positioning step.
        String positioned = "printf '__CURSOR=s=1;i=1\\nMESSAGE=last\\n\\n'";
        String cannotBeRead = "ORV:: SyslogReaderImpl: the system journal cannot be read: "
                + "journalctl did not answer within 5 s\nORV:: SyslogReaderImpl: failed to open /dev/log\n";
        String[][] cases = {
            // own reader writes, journalctl writes, open answers, lines
            {"", "", "-1", cannotBeRead},
            {"printf '\\024\\000\\000\\000\\000\\005'", positioned, "-1", cannotBeRead},
            {"", null, "0", "ORV:: SyslogReaderImpl: reading the system journal\n"},
        };
        String path = System.getenv("PATH");
        ExecutorService opener = Executors.newSingleThreadExecutor();
        String marker = "orvstuck" + System.nanoTime();
        try {
            for (String[] c : cases) {
                String label = c[0] + " | " + c[1];
                Path dir = Files.createTempDirectory("orvadm-stuck");
                Path reader = dir.resolve("lib/orvadm-journal-reader"), journalctl = dir.resolve("bin/journalctl");
                standIn(reader, "orvadm-journal-reader", "[ \"$*\" = --tail ]", c[0], marker);
                if (c[1] != null) {
                    standIn(journalctl, "journalctl",
                            "[[ \" $* \" == *\" --output=export \"* && \" $* \" == *\" --lines=1 \"* ]]", c[1], marker);
                    TestEnv.setenv("PATH", journalctl.getParent() + ":" + path);
                }
                int children = TestEnv.childProcesses();
                SyslogTestSupport.Variant v = new SyslogTestSupport.Variant(reader.getParent());
                try {
                    int[] rc = new int[1];
                    Future<String> out = opener.submit(() -> TestEnv.captureStdout(() -> rc[0] = v.openSyslog()));
                    String printed;
                    try {
                        printed = out.get(2, TimeUnit.MINUTES);
                    } catch (java.util.concurrent.TimeoutException e) {
                        throw new AssertionError("openSyslog did not answer within 2 minutes: " + label, e);
                    }
                    assertEquals(c[3], printed, label);
                    assertEquals(Integer.parseInt(c[2]), rc[0], label);
                    assertEquals(List.of("--tail"), Files.readAllLines(Path.of(reader + ".args")), label);
                    if (c[1] != null)
                        assertTrue(Files.readAllLines(Path.of(journalctl + ".args")).contains("--lines=1"), label);
                    // The stand-ins were ended and reaped.
                    assertEquals(List.of(), processesOf(marker), label);
                    if (c[1] != null) {
                        assertEquals(children, TestEnv.childProcesses(), label);
                        continue;
                    }
                    // The real journalctl reads the journal in the stand-in's place.
                    assertEquals(children + 1, TestEnv.childProcesses(), label);
                    logger("-t", "orvslow", "--id=1", "through journalctl");
                    for (;;) {
                        Object e = v.fullEvent();
                        assertEquals(0, v.readSyslog(e));
                        List<String> calls = SyslogTestSupport.Variant.calls(e);
                        if (calls.get(2).startsWith("setText(orvslow")) {
                            assertEquals(calls(2, 3, "orvslow[1]: through journalctl"), calls);
                            break;
                        }
                        assertTrue(calls.get(2).startsWith("setText(systemd-journald[")
                                || calls.get(2).startsWith("setText(orvsync["), calls.toString());
                    }
                    // A reopen without any reader ends that journalctl.
                    Files.delete(reader);
                    TestEnv.setenv("PATH", "/nonexistent");
                    assertEquals("ORV:: SyslogReaderImpl: the system journal cannot be read: cannot run journalctl\n"
                            + "ORV:: SyslogReaderImpl: failed to open /dev/log\n",
                            TestEnv.captureStdout(() -> assertEquals(-1, v.openSyslog())));
                    assertEquals(children, TestEnv.childProcesses(), label);
                } finally {
                    TestEnv.setenv("PATH", path);
                    try (var files = Files.walk(dir)) {
                        for (Path f : files.sorted(java.util.Comparator.reverseOrder()).toList()) Files.delete(f);
                    }
                }
            }
        } finally {
            opener.shutdownNow();
            for (long pid : processesOf(marker)) ProcessHandle.of(pid).ifPresent(ProcessHandle::destroyForcibly);
        }
    }

    @Test
    void aReaderThatEndsIsStartedAgainAfterTheLastEntryDelivered() throws Exception {
        logger("-t", "orvagain", "--id=1", "first");
        assertEquals("orvagain[1]: first", readFrom("orvagain").text);
        killTheReader();
        StringBuilder lines = new StringBuilder();
        for (int i = 1; i <= 30; i++) lines.append("again ").append(i).append('\n');
        run(List.of("logger", "-u", DEV_LOG.toString(), "-t", "orvagain", "--id=2"),
                lines.toString().getBytes(StandardCharsets.US_ASCII));
        for (int i = 1; i <= 30; i++) assertEquals("orvagain[2]: again " + i, readFrom("orvagain").text);
    }

    /** The reader process the library runs in this suite: its own reader, or journalctl without it. */
    private static final String READER = System.getProperty("orvadm.journal.reader");

    /** The library's reader processes, and that no other reader runs beside them. */
    /** Kills the one journal reader of the open source and waits for its end. */
    private static void killTheReader() throws Exception {
        List<ProcessHandle> readers = journalReaders();
        assertEquals(1, readers.size());
        readers.get(0).destroyForcibly();
        readers.get(0).onExit().get(ConsoleProcess.WAIT_SECONDS, TimeUnit.SECONDS);
    }

    private static List<ProcessHandle> journalReaders() {
        List<ProcessHandle> all = ProcessHandle.current().children().filter(p -> {
            String c = p.info().command().orElse("");
            return c.endsWith("/journalctl") || c.endsWith("/orvadm-journal-reader");
        }).toList();
        for (ProcessHandle p : all) assertTrue(p.info().command().orElse("").endsWith("/" + READER), p.info().toString());
        return all;
    }

    @Test
    void fiftyReopensWhileAReaderBlocksAndEntriesFlow() throws Exception {
        // journald, the open's journalctl, and the load's sender from here on.
        int children = TestEnv.childProcesses() + 1;
        new ReopenLoad(manager, DEV_LOG, "ORV:: SyslogReaderImpl: reading the system journal\n").run(50, () -> {
            assertEquals(1, journalReaders().size(), "journalctl children after an open");
            assertEquals(children, TestEnv.childProcesses(), "child processes after an open (none left ended)");
        });
        assertEquals(1, journalReaders().size());
    }

    /** The descriptors of a process from 3 up, by number, with what each is. */
    private static java.util.Map<Integer, String> upperDescriptors(long pid) {
        java.util.Map<Integer, String> out = new java.util.TreeMap<>();
        for (String line : TestEnv.descriptorsOf(pid).split("\n")) {
            String[] f = line.split(" ", 2);
            if (f.length == 2 && Integer.parseInt(f[0]) >= 3) out.put(Integer.parseInt(f[0]), f[1]);
        }
        return out;
    }

    @Test
    void journalctlHoldsNoDescriptorOfTheJvm() throws Exception {
        // The JVM's own descriptor 3 made inheritable, an inheritable copy far
        // above it, and a listening socket: none of them reaches journalctl,
        // which holds from 3 up only what it opens itself (journal files,
        // its watches).
        int before = TestEnv.setInheritable(3, true);
        assertTrue(before >= 0, "descriptor 3 is open in the JVM");
        int far = 1017;
        assertEquals(far, TestEnv.inheritableCopy(3, far));
        java.net.ServerSocket server = new java.net.ServerSocket(0, 5, java.net.InetAddress.getLoopbackAddress());
        try {
            open();
            List<ProcessHandle> readers = journalReaders();
            assertEquals(1, readers.size());
            java.util.Map<Integer, String> theirs = upperDescriptors(readers.get(0).pid());
            java.util.Set<String> ours = new java.util.HashSet<>(upperDescriptors(0).values());
            assertTrue(ours.contains(theirsOf(3)), "the JVM's descriptor 3 is seen");
            assertTrue(!theirs.containsKey(far), theirs.toString());
            for (var e : theirs.entrySet())
                if (!e.getValue().startsWith("anon_inode:"))
                    assertTrue(!ours.contains(e.getValue()), "journalctl holds the JVM's " + e.getValue() + " at " + e.getKey());
            String standard = TestEnv.descriptorsOf(readers.get(0).pid());
            assertTrue(standard.startsWith("0 /dev/null\n1 pipe:["), standard);
        } finally {
            TestEnv.closeDescriptor(far);
            TestEnv.setInheritable(3, before == 1);
        }
        int port = server.getLocalPort();
        server.close();
        // Closed in the JVM is closed: nobody else listens on the port.
        try (java.net.Socket s = new java.net.Socket(java.net.InetAddress.getLoopbackAddress(), port)) {
            org.junit.jupiter.api.Assertions.fail("a connection to the closed server socket was accepted, from "
                    + s.getLocalSocketAddress());
        } catch (java.net.ConnectException expected) {
        }
        logger("-t", "orvfds", "--id=1", "still read");
        assertEquals("orvfds[1]: still read", readFrom("orvfds").text);
    }

    private static String theirsOf(int fd) {
        return upperDescriptors(0).get(fd);
    }

    /** Kilobytes of a line "Key:   N kB" of /proc/self/status. */
    private static long statusKb(String key) throws IOException {
        for (String line : Files.readAllLines(Path.of("/proc/self/status")))
            if (line.startsWith(key + ":")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        throw new IllegalStateException(key);
    }

    @Test
    void aHugeEntryIsDeliveredAsItsHeadWithoutTheMemoryOfIt() throws Exception {
        // 64 MB of MESSAGE, made and logged outside the JVM; the JVM's peak
        // resident memory is reset just before the read.
        int size = 64 << 20;
        run(List.of("sh", "-c", "{ printf 'SYSLOG_IDENTIFIER=orvhuge\\nSYSLOG_PID=64\\nSYSLOG_FACILITY=3\\nPRIORITY=3\\nMESSAGE=huge '; "
                + "head -c " + size + " /dev/zero | tr '\\0' h; printf '\\n'; } | logger --journald"), new byte[0]);
        logger("-t", "orvafter", "--id=2", "after the huge one");
        System.gc();
        Files.writeString(Path.of("/proc/self/clear_refs"), "5");
        long rss = statusKb("VmRSS");
        SyslogEvent huge = readFrom("orvhuge");
        long peak = statusKb("VmHWM");
        assertEquals(("orvhuge[64]: huge " + "h".repeat(1024)).substring(0, 1024), huge.text);
        assertEquals(calls(2, 2, huge.text), huge.calls());
        assertEquals("orvafter[2]: after the huge one", readFrom("orvafter").text);
        assertTrue(peak - rss < 16 * 1024, "resident memory rose by " + (peak - rss) + " kB while reading the entry");
    }

    @Test
    void aReaderStartedAgainAfterItsLastEntryWasVacuumedMissesNothing() throws Exception {
        // The last entry delivered goes with its archived file; the reader
        // is killed; it starts again after a cursor whose entry is gone and
        // must still deliver the first entry after it.
        // The reader is killed first, so that nothing after the entry waits
        // in its pipe: what comes after it is read by the new reader alone.
        logger("-t", "orvgone", "--id=1", "delivered, then vacuumed");
        assertEquals("orvgone[1]: delivered, then vacuumed", readFrom("orvgone").text);
        killTheReader();
        run(List.of("journalctl", "--rotate"), new byte[0]);
        run(List.of("journalctl", "--vacuum-files=1"), new byte[0]);
        assertTrue(run(List.of("journalctl", "-q", "-o", "cat", "-t", "orvgone"), new byte[0]).isEmpty(),
                "the delivered entry is gone");
        logger("-t", "orvgone", "--id=2", "first after it");
        logger("-t", "orvgone", "--id=3", "second after it");
        // Every entry the journal holds now came after the vacuumed one
        // (journald's own lines about the rotation among them): each is
        // delivered, the first included.
        int held = 0;
        for (String line : run(List.of("journalctl", "-q", "-o", "export", "--output-fields=MESSAGE"), new byte[0])
                .split("\n")) {
            if (line.startsWith("__CURSOR=")) held++;
            if (line.equals("MESSAGE=second after it")) break;
        }
        List<String> texts = new ArrayList<>();
        while (texts.isEmpty() || !texts.get(texts.size() - 1).equals("orvgone[3]: second after it")) texts.add(read().text);
        assertEquals(held, texts.size(), texts.toString());
        assertEquals("orvgone[2]: first after it", texts.get(texts.size() - 2));
    }
}
