package com.quoin.orv.console.command;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.List;

/**
 * The process in which check-map runs the library: started by
 * {@link CheckMapCommand} with the installation root pointed at a copy of
 * the current one whose event map is the map under test, so that
 * initSyslogRE and decodeSyslog run exactly as the event monitor runs them.
 *
 * <p>Usage: {@code CheckMapWorker JOBDIR TAG}. For n = 0, 1, ... while
 * JOBDIR/n.map exists: installs n.map as the event map, loads it, decodes
 * each line of n.in, and releases the map. Its report lines begin with TAG;
 * every other line of its output is a message the library printed, which
 * belongs to the report line after it.
 */
public final class CheckMapWorker {
    private CheckMapWorker() {}

    public static void main(String[] args) throws IOException {
        if (args.length != 2) {
            System.err.println("usage: CheckMapWorker JOBDIR TAG");
            System.exit(2);
        }
        Path job = Path.of(args[0]);
        String tag = args[1];
        Path map = Path.of(System.getenv("ORVADM_ROOT") + CheckMapCommand.EVENT_MAP);
        PrintStream out = System.out;
        SyslogManager manager = new SyslogManager();
        for (int n = 0; Files.exists(job.resolve(n + ".map")); n++) {
            Files.copy(job.resolve(n + ".map"), map, StandardCopyOption.REPLACE_EXISTING);
            out.println(tag + " phase " + n);
            out.flush();
            int init = manager.initSyslogRE();
            out.println(tag + " init " + init);
            List<String> inputs = Files.readAllLines(job.resolve(n + ".in"), StandardCharsets.UTF_8);
            for (int i = 0; i < inputs.size(); i++) {
                SyslogEvent e = new SyslogEvent();
                out.flush();
                int rc = manager.decodeSyslog(inputs.get(i), e);
                out.println(tag + " result " + i + " " + rc + " " + encode(e.syslogResourceType) + " "
                        + e.syslogMessageNum + " " + encode(e.description) + " " + encode(e.resourceName) + " "
                        + encode(e.currentMaster) + " " + encode(e.misc) + " " + encode(e.dataServiceType));
            }
            out.flush();
            manager.freeSyslogRE();
        }
        out.flush();
    }

    /** A field of a report line: "-" for none, else "=" and the text with every character outside
     * printable ASCII, the space and the backslash written as a backslash escape. */
    static String encode(String s) {
        if (s == null) return "-";
        StringBuilder b = new StringBuilder("=");
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c > ' ' && c < 0x7f && c != '\\') b.append(c);
            else b.append(String.format("\\u%04x", (int) c));
        }
        return b.toString();
    }

    static String decode(String field) {
        if (field.equals("-")) return null;
        StringBuilder b = new StringBuilder();
        for (int i = 1; i < field.length(); i++) {
            char c = field.charAt(i);
            if (c == '\\' && i + 6 <= field.length()) {
                b.append((char) Integer.parseInt(field.substring(i + 2, i + 6), 16));
                i += 5;
            } else {
                b.append(c);
            }
        }
        return b.toString();
    }
}
