package com.quoin.orv.console.event;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * An event map file as the library's loader reads it, so that check-map can
 * name map lines: lines of at most 1023 bytes (the rest of a longer line is
 * dropped), '#' first for a comment, fields separated by runs of tabs, the
 * pattern from the first character of the last field to the end. A line of
 * three or more fields is an entry and takes the next of the 1000 slots.
 * Bytes are kept as they are (ISO-8859-1 in and out).
 */
public final class EventMapFile {
    static final int LINE_MAX = 1023;
    public static final int SLOTS = 1000;

    /** One line of the map that has at least two fields. */
    public record Line(int number, int fields, String prefix, String messageNumber, String pattern, int slot) {
        public String id() { return prefix + "." + messageNumber; }
        public boolean isEntry() { return fields >= 3; }
        public boolean dropped() { return slot >= SLOTS; }
    }

    private EventMapFile() {}

    public static List<Line> read(Path file) throws IOException {
        String text = new String(Files.readAllBytes(file), StandardCharsets.ISO_8859_1);
        List<Line> out = new ArrayList<>();
        int slot = 0, number = 0;
        for (int start = 0; start < text.length(); ) {
            int end = text.indexOf('\n', start);
            if (end < 0) end = text.length();
            String line = text.substring(start, Math.min(end, start + LINE_MAX));
            start = end + 1;
            number++;
            if (line.startsWith("#")) continue;
            Line l = split(number, line, slot);
            if (l == null) continue;
            if (l.isEntry()) slot++;
            out.add(l);
        }
        return out;
    }

    /** The fields of a line, or null for fewer than two. */
    static Line split(int number, String line, int slot) {
        int fields = 0, i = 0, n = line.length();
        String prefix = null, messageNumber = null, pattern = null;
        while (i < n) {
            while (i < n && line.charAt(i) == '\t') i++;
            if (i == n) break;
            int start = i;
            while (i < n && line.charAt(i) != '\t') i++;
            fields++;
            if (fields == 1) prefix = line.substring(start, i);
            if (fields == 2) messageNumber = line.substring(start, i);
            pattern = line.substring(start);
        }
        return fields < 2 ? null : new Line(number, fields, prefix, messageNumber, pattern, slot);
    }

    /**
     * The pattern with return value k stored as $0 and every other return
     * value left out, so that the decoder's resource name shows what $k
     * captured. A return value is a ')' followed by '$' and a digit, outside
     * a bracket expression and not after a backslash.
     */
    public static String relabel(String pattern, int k) {
        StringBuilder out = new StringBuilder(pattern.length());
        int n = pattern.length();
        for (int i = 0; i < n; ) {
            char c = pattern.charAt(i);
            if (c == '\\') {
                out.append(pattern, i, Math.min(n, i + 2));
                i += 2;
            } else if (c == '[') {
                int j = i + 1;
                if (j < n && pattern.charAt(j) == '^') j++;
                if (j < n && pattern.charAt(j) == ']') j++;
                while (j < n && pattern.charAt(j) != ']') j++;
                j = Math.min(n, j + 1);
                out.append(pattern, i, j);
                i = j;
            } else if (c == ')' && i + 2 < n && pattern.charAt(i + 1) == '$' && pattern.charAt(i + 2) >= '0'
                    && pattern.charAt(i + 2) <= '9') {
                out.append(')');
                if (pattern.charAt(i + 2) - '0' == k) out.append("$0");
                i += 3;
            } else {
                out.append(c);
                i++;
            }
        }
        return out.toString();
    }
}
