package com.quoin.orv.console.command;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import com.quoin.orv.console.event.EventJson;
import com.quoin.orv.console.event.EventText;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/**
 * {@code events [--json] FILE} or {@code events [--json] --follow [--count N]}: loads the
 * event map as the event monitor does (initSyslogRE), then decodes log
 * messages (decodeSyslog) and prints each decoded event's fields. From a
 * file (one message per line, "-" for standard input) or from the source
 * the library chooses, as the server's (openSyslog, whose first line names
 * the system journal or the socket it attached to, then readSyslog for each
 * message as it arrives, with its facility and priority classes; --count
 * stops after N messages). --socket is the older name of --follow.
 * With --json, each message and its event is one line of JSON ({@link EventJson}).
 */
public final class EventsCommand implements Subcommand {
    /** Made when the job runs: the class loads the library, which usage and help never need. */
    private SyslogManager manager;
    private boolean json;

    @Override
    public String name() { return "events"; }

    @Override
    public String summary() {
        return "[--json] FILE | --follow [--count N]  decode log messages and print their events";
    }

    /** The text form shows the library's lines where they occur; --json keeps standard output to JSON. */
    @Override
    public Messages messages(List<String> args) {
        return args.contains("--json") ? Messages.STANDARD_ERROR : Messages.STANDARD_OUTPUT;
    }

    @Override
    public int run(List<String> args, PrintStream out) throws IOException {
        String file = null;
        boolean socket = false;
        long count = Long.MAX_VALUE;
        for (Args words = new Args(args); words.more(); ) {
            String a = words.next();
            if (a.equals("--follow") || a.equals("--socket")) {
                socket = true;
            } else if (a.equals("--json")) {
                json = true;
            } else if (a.equals("--count")) {
                count = words.number(a, 1, Long.MAX_VALUE);
            } else if (file == null && (!a.startsWith("--") || a.equals("-"))) {
                file = a;
            } else {
                throw Args.unknown(a);
            }
        }
        if (socket == (file != null)) throw new BadArguments(socket ? "--follow takes no file" : "needs a FILE or --follow");
        if (count != Long.MAX_VALUE && !socket) throw new BadArguments("--count goes with --follow");

        out.flush();
        manager = new SyslogManager();
        if (manager.initSyslogRE() != 0) {
            System.err.println("events: the event map cannot be read");
            return 1;
        }
        try {
            return socket ? fromSocket(out, count) : fromFile(out, file);
        } finally {
            manager.freeSyslogRE();
        }
    }

    private int fromFile(PrintStream out, String file) throws IOException {
        InputStream in;
        try {
            in = file.equals("-") ? System.in : Files.newInputStream(Path.of(file));
        } catch (IOException e) {
            System.err.println("events: cannot read " + file + ": " + e);
            return 1;
        }
        try (BufferedReader r = new BufferedReader(new InputStreamReader(in, StandardCharsets.UTF_8))) {
            int n = 0;
            for (String line; (line = r.readLine()) != null; ) {
                n++;
                if (json) {
                    SyslogEvent e = decode(out, line);
                    out.println(EventJson.fromFile(n, line, e));
                    continue;
                }
                out.println("line " + n + ": " + EventText.quoted(line));
                print(out, decode(out, line));
            }
        }
        return 0;
    }

    private int fromSocket(PrintStream out, long count) {
        out.flush();
        if (manager.openSyslog() != 0) {
            System.err.println("events: no log source can be attached to");
            return 1;
        }
        for (long n = 1; n <= count; n++) {
            SyslogEvent message = new SyslogEvent();
            out.flush();
            if (manager.readSyslog(message) != 0) {
                System.err.println("events: reading the log source failed");
                return 1;
            }
            if (json) {
                SyslogEvent e = decode(out, message.text);
                out.println(EventJson.fromDevice(n, message, e));
                continue;
            }
            out.println("message " + n + ": facility " + EventText.facility(message.facility) + ", priority "
                    + EventText.priority(message.priority) + ": " + EventText.quoted(message.text));
            print(out, decode(out, message.text));
        }
        return 0;
    }

    /** The decoded event, or null when the message was not decoded. */
    private SyslogEvent decode(PrintStream out, String text) {
        SyslogEvent e = new SyslogEvent();
        out.flush();
        return manager.decodeSyslog(text, e) == 0 ? e : null;
    }

    private static void print(PrintStream out, SyslogEvent e) {
        if (e != null) EventText.printEvent(out, "  ", e);
        else out.println("  not decoded");
        out.flush();
    }
}
