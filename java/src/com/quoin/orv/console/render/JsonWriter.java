package com.quoin.orv.console.render;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.util.ArrayDeque;
import java.util.Deque;

/**
 * A small streaming JSON writer for the console's machine-readable output.
 *
 * <p>The text it writes is plain ASCII: every character outside printable
 * ASCII is written as a {@code \\uXXXX} escape of its UTF-16 code units
 * (characters above U+FFFF as their surrogate pair, an unpaired surrogate
 * as itself), so the document is the same whatever encoding standard output
 * has, and names read from configuration files with any bytes in them
 * cannot break it. Misuse (a value where a member name is due, a close that
 * does not match, a second top-level value) throws IllegalStateException
 * instead of writing a document that does not parse.
 */
public final class JsonWriter {
    private enum Scope { ARRAY, OBJECT }

    private static final class Level {
        final Scope scope;
        boolean empty = true;
        boolean nameWritten;

        Level(Scope scope) { this.scope = scope; }
    }

    private static final char[] HEX = "0123456789abcdef".toCharArray();

    private final Appendable out;
    private final String indent;
    private final Deque<Level> levels = new ArrayDeque<>();
    private boolean done;

    /**
     * @param out where the text goes
     * @param indent the indentation of one level, or null for a single line
     *     (the form of one JSON object per line)
     */
    public JsonWriter(Appendable out, String indent) {
        this.out = out;
        this.indent = indent;
    }

    /** The string as a JSON string literal, quotes included. */
    public static String quote(String s) {
        StringBuilder b = new StringBuilder(s.length() + 2);
        appendQuoted(b, s);
        return b.toString();
    }

    private static void appendQuoted(StringBuilder b, String s) {
        b.append('"');
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            switch (c) {
                case '"' -> b.append("\\\"");
                case '\\' -> b.append("\\\\");
                case '\b' -> b.append("\\b");
                case '\f' -> b.append("\\f");
                case '\n' -> b.append("\\n");
                case '\r' -> b.append("\\r");
                case '\t' -> b.append("\\t");
                default -> {
                    if (c >= 0x20 && c < 0x7f) {
                        b.append(c);
                    } else {
                        b.append("\\u").append(HEX[c >> 12 & 15]).append(HEX[c >> 8 & 15])
                                .append(HEX[c >> 4 & 15]).append(HEX[c & 15]);
                    }
                }
            }
        }
        b.append('"');
    }

    public JsonWriter beginObject() { return open(Scope.OBJECT, '{'); }

    public JsonWriter endObject() { return close(Scope.OBJECT, '}'); }

    public JsonWriter beginArray() { return open(Scope.ARRAY, '['); }

    public JsonWriter endArray() { return close(Scope.ARRAY, ']'); }

    /** The name of the next member of the current object. */
    public JsonWriter name(String name) {
        Level top = levels.peek();
        if (top == null || top.scope != Scope.OBJECT || top.nameWritten) {
            throw new IllegalStateException("a member name is not due here: " + name);
        }
        separate(top);
        StringBuilder b = new StringBuilder();
        appendQuoted(b, name);
        b.append(indent == null ? ":" : ": ");
        write(b);
        top.nameWritten = true;
        return this;
    }

    /** A string value; null writes JSON null. */
    public JsonWriter value(String s) {
        if (s == null) return nullValue();
        beforeValue();
        StringBuilder b = new StringBuilder(s.length() + 2);
        appendQuoted(b, s);
        write(b);
        return this;
    }

    public JsonWriter value(long n) {
        beforeValue();
        write(Long.toString(n));
        return this;
    }

    public JsonWriter value(boolean v) {
        beforeValue();
        write(v ? "true" : "false");
        return this;
    }

    public JsonWriter nullValue() {
        beforeValue();
        write("null");
        return this;
    }

    /** A member with a string value (null for JSON null). */
    public JsonWriter member(String name, String value) { return name(name).value(value); }

    public JsonWriter member(String name, long value) { return name(name).value(value); }

    public JsonWriter member(String name, boolean value) { return name(name).value(value); }

    /** Whether the one top-level value is complete. */
    boolean complete() { return done; }

    private JsonWriter open(Scope scope, char bracket) {
        beforeValue(true);
        write(String.valueOf(bracket));
        levels.push(new Level(scope));
        return this;
    }

    private JsonWriter close(Scope scope, char bracket) {
        Level top = levels.peek();
        if (top == null || top.scope != scope || top.nameWritten) {
            throw new IllegalStateException("'" + bracket + "' does not close what is open");
        }
        levels.pop();
        if (!top.empty) newline(levels.size());
        write(String.valueOf(bracket));
        if (levels.isEmpty()) done = true;
        return this;
    }

    private void beforeValue() { beforeValue(false); }

    /** Checks that a value may come here; a top-level scalar completes the document at once. */
    private void beforeValue(boolean container) {
        Level top = levels.peek();
        if (top == null) {
            if (done) throw new IllegalStateException("the document already holds its value");
            if (!container) done = true;
            return;
        }
        if (top.scope == Scope.OBJECT) {
            if (!top.nameWritten) throw new IllegalStateException("a value needs a member name first");
            top.nameWritten = false;
            top.empty = false;
        } else {
            separate(top);
        }
    }

    private void separate(Level top) {
        if (!top.empty) write(",");
        top.empty = false;
        newline(levels.size());
    }

    private void newline(int depth) {
        if (indent == null) return;
        write("\n" + indent.repeat(depth));
    }

    private void write(CharSequence s) {
        try {
            out.append(s);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }
}
