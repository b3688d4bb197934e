package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Pattern;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * openSyslog and readSyslog on the log socket under a test root, with the
 * real logger(1) of util-linux as the client, and raw datagrams for what
 * logger cannot send (kernel messages, no priority word, odd bytes).
 */
class SyslogReaderTest {
    private final SyslogManager manager = new SyslogManager();
    private Path root;
    private Path socket;

    @BeforeEach
    void bind() throws IOException {
        root = Files.createTempDirectory("orvadm-log");
        Files.createDirectories(root.resolve("dev"));
        socket = root.resolve("dev/log");
        TestEnv.setenv("ORVADM_ROOT", root.toString());
        assertEquals(0, manager.openSyslog());
        assertTrue(Files.exists(socket));
    }

    @AfterEach
    void unroot() {
        SimCluster.unuse();
    }

    private void logger(String... args) {
        List<String> cmd = new ArrayList<>(List.of("logger", "-u", socket.toString()));
        cmd.addAll(List.of(args));
        SyslogTestSupport.run(cmd, new byte[0]);
    }

    private SyslogEvent read() {
        SyslogEvent e = new SyslogEvent();
        assertEquals(0, manager.readSyslog(e));
        return e;
    }

    private static final String TIME3164 = "[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2}";

    @ParameterizedTest(name = "{0} as {1}")
    @CsvSource({
        "user.emerg, default, 2, 1", "daemon.alert, rfc3164, 2, 1", "auth.crit, rfc5424, 2, 1",
        "user.err, default, 2, 2", "mail.err, rfc3164, 2, 2", "kern.err, rfc5424, 2, 2",
        "news.warning, default, 2, 3", "daemon.notice, rfc3164, 2, 3", "local0.notice, rfc5424, 2, 3",
        "daemon.info, default, 2, 4", "local7.debug, rfc3164, 2, 4", "syslog.info, rfc5424, 2, 4",
    })
    void loggerMessagesReportTheirClassesAndText(String priority, String form, int facility, int level) {
        String body = "ID[QTRXcluster.vlk.vlkd.1001]: adapter 0 is up";
        List<String> args = new ArrayList<>(List.of("-p", priority, "-t", "orvtest"));
        if (!form.equals("default")) args.add("--" + form);
        args.add(body);
        logger(args.toArray(new String[0]));
        SyslogEvent e = read();
        // logger(1) sends no kernel messages: "kern" becomes "user".
        assertEquals(List.of("setFacility(" + facility + ")", "setPriority(" + level + ")", "setText(" + e.text + ")"),
                e.calls());
        String header = switch (form) {
            case "default" -> TIME3164 + " orvtest: ";
            case "rfc3164" -> TIME3164 + " \\S+ orvtest: ";
            default -> "1 [0-9T:.+-]+ \\S+ orvtest - - \\[timeQuality[^\\]]*\\] ";
        };
        assertTrue(Pattern.matches(header + Pattern.quote(body), e.text), e.text);
    }

    @Test
    void rawDatagramsAndTheKeptPriorityWord() {
        SyslogTestSupport.sendRaw(socket,
                "<3>kernel error".getBytes(StandardCharsets.US_ASCII),
                "no priority word".getBytes(StandardCharsets.US_ASCII),
                "<30>daemon info".getBytes(StandardCharsets.US_ASCII),
                "<9999>not a word".getBytes(StandardCharsets.US_ASCII),
                "<0>".getBytes(StandardCharsets.US_ASCII));
        assertEquals(List.of("setFacility(1)", "setPriority(2)", "setText(kernel error)"), read().calls());
        assertEquals(List.of("setFacility(1)", "setPriority(2)", "setText(no priority word)"), read().calls());
        assertEquals(List.of("setFacility(2)", "setPriority(4)", "setText(daemon info)"), read().calls());
        assertEquals(List.of("setFacility(2)", "setPriority(4)", "setText(<9999>not a word)"), read().calls());
        assertEquals(List.of("setFacility(1)", "setPriority(1)", "setText()"), read().calls());
    }

    @Test
    void textIsKeptToItsFirst1024Bytes() {
        byte[] exact = ("<14>" + "a".repeat(1024)).getBytes(StandardCharsets.US_ASCII);
        byte[] longer = ("<14>" + "b".repeat(1024) + "ID[QTRXcluster.vlk.vlkd.1001]: tail").getBytes(StandardCharsets.US_ASCII);
        SyslogTestSupport.sendRaw(socket, exact, longer, "<14>after".getBytes(StandardCharsets.US_ASCII));
        assertEquals("a".repeat(1024), read().text);
        assertEquals("b".repeat(1024), read().text);
        assertEquals("after", read().text);  // the tail of the long one is no message of its own
        logger("--size", "4000", "-p", "user.info", "c".repeat(3000));
        assertEquals(1024, read().text.length());
        // A cut inside a character: its first bytes arrive as U+DC00 + byte, never as other characters.
        for (int keep = 1; keep <= 3; keep++) {
            String text = "d".repeat(1024 - keep) + "\ud83d\ude00";
            SyslogTestSupport.sendRaw(socket, ("<14>" + text).getBytes(StandardCharsets.UTF_8));
            String tail = keep == 1 ? "\udcf0" : keep == 2 ? "\udcf0\udc9f" : "\udcf0\udc9f\udc98";
            assertEquals("d".repeat(1024 - keep) + tail, read().text);
        }
    }

    @Test
    void anyBytesBecomeAJavaString() {
        byte[] utf8 = "<14>caf\u00e9 \ud83d\ude00".getBytes(StandardCharsets.UTF_8);
        byte[] invalid = {'<', '1', '4', '>', 'x', (byte) 0xff, (byte) 0xc3, 'y'};
        byte[] nul = {'<', '1', '4', '>', 'a', 0, 'b'};
        SyslogTestSupport.sendRaw(socket, utf8, invalid, nul);
        assertEquals("caf\u00e9 \ud83d\ude00", read().text);
        assertEquals("x\udcff\udcc3y", read().text);  // stray bytes as U+DC00 + byte
        assertEquals("a", read().text);  // the text ends at a NUL byte
    }

    @Test
    void aNullEventAnswersMinusOneAndLeavesTheMessage() {
        logger("-p", "user.info", "kept");
        assertEquals(-1, manager.readSyslog(null));
        assertTrue(read().text.endsWith(" kept"));
    }

    @Test
    void anEventWithoutSetTextConsumesTheMessageWithoutCallbacks() throws IOException {
        // A copy of the library with state of its own, on a socket of its own.
        SyslogTestSupport.Variant v = new SyslogTestSupport.Variant();
        Path root2 = Files.createTempDirectory("orvadm-log");
        Files.createDirectories(root2.resolve("dev"));
        TestEnv.setenv("ORVADM_ROOT", root2.toString());
        assertEquals(0, v.openSyslog());
        socket = root2.resolve("dev/log");
        logger("-p", "user.info", "first");
        logger("-p", "user.err", "second");
        Object partial = v.partialEvent();
        String out = TestEnv.captureStdout(() -> assertEquals(-1, v.readSyslog(partial)));
        assertEquals("ORV:: SyslogReaderImpl: failed to get message id\n", out);
        assertEquals(List.of(), SyslogTestSupport.Variant.calls(partial));
        Object full = v.fullEvent();
        assertEquals(0, v.readSyslog(full));
        List<String> calls = SyslogTestSupport.Variant.calls(full);
        assertEquals(List.of("setFacility(2)", "setPriority(2)"), calls.subList(0, 2));
        assertTrue(calls.get(2).startsWith("setText(") && calls.get(2).endsWith(" second)"), calls.get(2));
    }

    @Test
    void aReadWithoutAnOpenLogDeviceFailsWithoutCallbacks() {
        SyslogTestSupport.Variant v = new SyslogTestSupport.Variant();
        Object full = v.fullEvent();
        String out = TestEnv.captureStdout(() -> assertEquals(-1, v.readSyslog(full)));
        assertEquals("", out);
        assertEquals(List.of(), SyslogTestSupport.Variant.calls(full));
    }

    @Test
    void openReplacesAStaleSocketButNeverALiveOneOrAnotherFile() throws IOException {
        // Live: this JVM's library receives on the socket; a second copy of
        // the library must not take it away.
        SyslogTestSupport.Variant v = new SyslogTestSupport.Variant();
        String out = TestEnv.captureStdout(() -> assertEquals(-1, v.openSyslog()));
        assertEquals("ORV:: SyslogReaderImpl: failed to open " + socket + "\n", out);
        logger("-p", "user.info", "still ours");
        assertTrue(read().text.endsWith(" still ours"));

        // Stale: a socket file that a process left behind when it ended.
        Path root2 = Files.createTempDirectory("orvadm-log");
        Files.createDirectories(root2.resolve("dev"));
        Path stale = root2.resolve("dev/log");
        SyslogTestSupport.run(List.of("python3", "-c",
                "import socket,sys\nsocket.socket(socket.AF_UNIX, socket.SOCK_DGRAM).bind(sys.argv[1])\n",
                stale.toString()), new byte[0]);
        TestEnv.setenv("ORVADM_ROOT", root2.toString());
        assertEquals(0, manager.openSyslog());
        SyslogTestSupport.run(List.of("logger", "-u", stale.toString(), "-p", "user.info", "to the new socket"),
                new byte[0]);
        assertTrue(read().text.endsWith(" to the new socket"));
        assertTrue(!Files.exists(socket), "the first socket's file went with it");

        // Not a socket: a regular file, a directory, a missing directory.
        Path root3 = Files.createTempDirectory("orvadm-log");
        Files.createDirectories(root3.resolve("dev"));
        Files.writeString(root3.resolve("dev/log"), "a file");
        TestEnv.setenv("ORVADM_ROOT", root3.toString());
        out = TestEnv.captureStdout(() -> assertEquals(-1, manager.openSyslog()));
        assertEquals("ORV:: SyslogReaderImpl: failed to open " + root3 + "/dev/log\n", out);
        assertEquals("a file", Files.readString(root3.resolve("dev/log")));
        Path root4 = Files.createTempDirectory("orvadm-log");
        TestEnv.setenv("ORVADM_ROOT", root4.toString());
        out = TestEnv.captureStdout(() -> assertEquals(-1, manager.openSyslog()));
        assertEquals("ORV:: SyslogReaderImpl: failed to open " + root4 + "/dev/log\n", out);
    }

    @Test
    void fiftyReopensWhileAReaderBlocksAndMessagesFlow() throws Exception {
        // The woken reader goes on at the new socket; the old one's file is
        // gone and nothing of the library is left bound beside it.
        int open = TestEnv.openDescriptors();
        new ReopenLoad(manager, socket, "ORV:: SyslogReaderImpl: reading the log socket " + socket + "\n")
                .run(50, () -> assertTrue(Files.exists(socket)));
        assertEquals(open, TestEnv.openDescriptors());
        try (var files = Files.list(socket.getParent())) {
            assertEquals(List.of(socket), files.toList());
        }
    }
}
