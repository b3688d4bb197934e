package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

/**
 * A node whose system logger owns the log device and writes no journal: a
 * real syslog-ng owns /dev/log under a test root and forwards every message
 * to the library's own socket, where openSyslog attaches; logger(1) sends.
 */
class SyslogForwardingTest {
    private Process syslogng;

    @AfterEach
    void stop() throws Exception {
        if (syslogng != null) {
            syslogng.destroy();
            syslogng.waitFor();
        }
        SimCluster.unuse();
    }

    private static String configVersion() {
        Matcher m = Pattern.compile("Config version: ([0-9.]+)")
                .matcher(SyslogTestSupport.run(List.of("syslog-ng", "--version"), new byte[0]));
        assertTrue(m.find(), "syslog-ng names no config version");
        return m.group(1);
    }

    @Test
    void aLoggerThatOwnsTheLogDeviceForwardsToTheLibrarysSocket() throws Exception {
        Path root = Files.createTempDirectory("orvadm-fwd");
        Path device = root.resolve("dev/log"), own = root.resolve("var/opt/QTRXcluster/orvadm/log");
        Files.createDirectories(device.getParent());
        Files.createDirectories(own.getParent());
        Path conf = root.resolve("syslog-ng.conf");
        Files.writeString(conf, "@version: " + configVersion() + "\n"
                + "options { time-reopen(1); };\n"
                + "source s_local { unix-dgram(\"" + device + "\"); };\n"
                + "destination d_orvadm { unix-dgram(\"" + own + "\"\n"
                + "    template(\"<${PRI}>${DATE} ${HOST} ${MSGHDR}${MSG}\")); };\n"
                + "log { source(s_local); destination(d_orvadm); };\n");
        syslogng = new ProcessBuilder("syslog-ng", "-F", "--no-caps", "-f", conf.toString(),
                "--persist-file=" + root.resolve("syslog-ng.persist"), "--pidfile=" + root.resolve("syslog-ng.pid"),
                "--control=" + root.resolve("syslog-ng.ctl")).redirectErrorStream(true)
                .redirectOutput(root.resolve("syslog-ng.out").toFile()).start();
        while (!Files.exists(device)) {
            assertTrue(syslogng.isAlive(), () -> "syslog-ng ended: " + read(root.resolve("syslog-ng.out")));
            Thread.onSpinWait();
        }

        TestEnv.setenv("ORVADM_ROOT", root.toString());
        SyslogManager manager = new SyslogManager();
        String out = TestEnv.captureStdout(() -> assertEquals(0, manager.openSyslog()));
        assertEquals("ORV:: SyslogReaderImpl: " + device + " belongs to the system logger; reading " + own
                + ", to which the system logger must forward\n", out);
        assertTrue(Files.exists(device) && Files.exists(own));

        String[][] cases = {{"daemon.err", "2", "2"}, {"user.emerg", "2", "1"}, {"local3.notice", "2", "3"},
            {"mail.debug", "2", "4"}};
        for (String[] c : cases)
            SyslogTestSupport.run(List.of("logger", "-u", device.toString(), "-p", c[0], "-t", "vlkd",
                    "ID[QTRXcluster.vlk.vlkd.1001]: " + c[0]), new byte[0]);
        for (String[] c : cases) {
            SyslogEvent e = new SyslogEvent();
            assertEquals(0, manager.readSyslog(e));
            assertEquals(List.of("setFacility(" + c[1] + ")", "setPriority(" + c[2] + ")", "setText(" + e.text + ")"),
                    e.calls());
            assertTrue(e.text.endsWith(" vlkd: ID[QTRXcluster.vlk.vlkd.1001]: " + c[0]), e.text);
        }
    }

    private static String read(Path p) {
        try {
            return Files.readString(p);
        } catch (java.io.IOException e) {
            return e.toString();
        }
    }
}
