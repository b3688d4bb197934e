package com.quoin.orv.console.event;

import com.quoin.orv.admin.server.event.SyslogEvent;
import java.io.PrintStream;

/**
 * How the console shows log messages and decoded events, and the parts of a
 * cluster message as the library's decoder reads them: the id between the
 * first "ID[" and the next ']', split at its last '.', and the description
 * from the third character after the ']'.
 */
public final class EventText {
    private EventText() {}

    /** The parts of a cluster message, or null when it has none. */
    public record Parts(String id, String prefix, String number, String description) {}

    public static Parts parts(String text) {
        int open = text.indexOf("ID[");
        if (open < 0) return null;
        int close = text.indexOf(']', open + 3);
        if (close < 0) return null;
        String id = text.substring(open + 3, close);
        int dot = id.lastIndexOf('.');
        if (dot < 0) return null;
        String description = close + 3 <= text.length() ? text.substring(close + 3) : "";
        return new Parts(id, id.substring(0, dot), id.substring(dot + 1), description);
    }

    /** A text in double quotes, with control characters written as escapes. */
    public static String quoted(String s) {
        StringBuilder b = new StringBuilder("\"");
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            switch (c) {
                case '"' -> b.append("\\\"");
                case '\\' -> b.append("\\\\");
                case '\n' -> b.append("\\n");
                case '\r' -> b.append("\\r");
                case '\t' -> b.append("\\t");
                default -> {
                    if (c < 0x20 || c == 0x7f) b.append(String.format("\\x%02x", (int) c));
                    else b.append(c);
                }
            }
        }
        return b.append('"').toString();
    }

    /** The fields of a decoded event that the library set, one per line. */
    public static void printEvent(PrintStream out, String indent, SyslogEvent e) {
        printEvent(out, indent, e.syslogResourceType, e.syslogMessageNum, e.description, e.resourceName,
                e.currentMaster, e.misc, e.dataServiceType);
    }

    /** The same from the values themselves; a null value was not set. */
    public static void printEvent(PrintStream out, String indent, String resourceType, int messageNumber, String description,
                                  String resourceName, String currentMaster, String misc, String dataServiceType) {
        out.println(indent + "resource type:     " + quoted(resourceType));
        out.println(indent + "message number:    " + messageNumber);
        out.println(indent + "description:       " + quoted(description));
        if (resourceName != null) out.println(indent + "resource name:     " + quoted(resourceName));
        if (currentMaster != null) out.println(indent + "current master:    " + quoted(currentMaster));
        if (misc != null) out.println(indent + "misc:              " + quoted(misc));
        if (dataServiceType != null) out.println(indent + "data service type: " + quoted(dataServiceType));
    }

    private static final String[] FACILITIES = {"", "kernel", "other"};
    private static final String[] PRIORITIES = {"", "emergency/alert/critical", "error", "warning/notice", "info/debug"};

    public static String facility(int c) { return c >= 1 && c < FACILITIES.length ? FACILITIES[c] : "class " + c; }

    public static String priority(int c) { return c >= 1 && c < PRIORITIES.length ? PRIORITIES[c] : "class " + c; }
}
