package com.quoin.orv.console.render;

import java.util.Map;

/**
 * Writes a Graphviz DOT graph whose text comes from outside: every name,
 * state text and property value (read from configuration files and command
 * output, so any characters at all) goes into an HTML-like label through
 * {@link #html}, and every identifier is made by the caller from a fixed
 * prefix and numbers. Nothing read from the cluster is ever put into the DOT
 * text as an identifier, an attribute or a quoted string, so hostile text
 * cannot end a label, add attributes or statements, or make the SVG that dot
 * writes from it ill-formed.
 */
public final class DotWriter {
    /** Longer text is cut to this many characters and an ellipsis. */
    public static final int MAX_TEXT = 80;

    private final StringBuilder out = new StringBuilder();
    private int depth;

    /**
     * Text as the picture shows it: tab, newline and carriage return as
     * {@code \t}, {@code \n}, {@code \r}, other control characters as
     * {@code \xNN}, an unpaired surrogate and the non-characters U+FFFE and
     * U+FFFF (none of which an SVG file may hold) as U+FFFD, and text longer
     * than {@link #MAX_TEXT} characters cut with an ellipsis.
     */
    public static String visible(String s) {
        if (s == null) return "";
        StringBuilder b = new StringBuilder();
        int shown = 0;
        for (int i = 0; i < s.length(); ) {
            if (shown == MAX_TEXT) {
                b.append('\u2026');
                break;
            }
            int cp = s.codePointAt(i);
            i += Character.charCount(cp);
            shown++;
            switch (cp) {
                case '\t' -> b.append("\\t");
                case '\n' -> b.append("\\n");
                case '\r' -> b.append("\\r");
                default -> {
                    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) {
                        b.append(String.format("\\x%02x", cp));
                    } else if (cp <= 0xffff && Character.isSurrogate((char) cp) || cp == 0xfffe || cp == 0xffff) {
                        b.append('\ufffd');
                    } else {
                        b.appendCodePoint(cp);
                    }
                }
            }
        }
        return b.toString();
    }

    /**
     * Text for an HTML-like label: {@link #visible}, then {@code &}, {@code <},
     * {@code >}, {@code "} and every character outside ASCII as a character
     * reference, so the DOT text is plain ASCII.
     */
    public static String html(String s) {
        String v = visible(s);
        StringBuilder b = new StringBuilder(v.length());
        for (int i = 0; i < v.length(); ) {
            int cp = v.codePointAt(i);
            i += Character.charCount(cp);
            switch (cp) {
                case '&' -> b.append("&amp;");
                case '<' -> b.append("&lt;");
                case '>' -> b.append("&gt;");
                case '"' -> b.append("&quot;");
                default -> {
                    if (cp < 0x80) b.append((char) cp);
                    else b.append("&#x").append(Integer.toHexString(cp)).append(';');
                }
            }
        }
        return b.toString();
    }

    /** An identifier made of a fixed prefix and numbers, such as {@code n3} or {@code sw0p2}. */
    static String id(String prefix, int... numbers) {
        if (!prefix.matches("[a-z_]+")) throw new IllegalArgumentException("not an identifier prefix: " + prefix);
        StringBuilder b = new StringBuilder(prefix);
        for (int i = 0; i < numbers.length; i++) {
            if (i > 0) b.append('_');
            b.append(numbers[i]);
        }
        return b.toString();
    }

    /** One statement line, indented by the open blocks; the text must be DOT already. */
    DotWriter line(String dot) {
        out.append("  ".repeat(depth)).append(dot).append('\n');
        return this;
    }

    /** Opens a block ({@code digraph g}, {@code subgraph cluster_n0}). */
    DotWriter open(String head) {
        line(head + " {");
        depth++;
        return this;
    }

    DotWriter close() {
        depth--;
        return line("}");
    }

    /**
     * A node or edge statement with attributes. Values are written in
     * double quotes, so they must be fixed text of the console (colours,
     * styles); a value starting with '<' is an HTML-like label built with
     * {@link #html} and is written in angle brackets.
     */
    DotWriter statement(String subject, Map<String, String> attributes) {
        StringBuilder b = new StringBuilder(subject);
        if (!attributes.isEmpty()) {
            b.append(" [");
            boolean first = true;
            for (Map.Entry<String, String> a : attributes.entrySet()) {
                if (!first) b.append(", ");
                first = false;
                b.append(a.getKey()).append('=').append(value(a.getValue()));
            }
            b.append(']');
        }
        return line(b.append(';').toString());
    }

    /** A graph attribute inside the current block. */
    DotWriter attribute(String name, String value) {
        return line(name + "=" + value(value) + ";");
    }

    private static String value(String v) {
        if (v.startsWith("<")) return "<" + v + ">";
        if (v.indexOf('"') >= 0 || v.indexOf('\\') >= 0 || v.indexOf('\n') >= 0) {
            throw new IllegalArgumentException("attribute values are the console's own text: " + v);
        }
        return "\"" + v + "\"";
    }

    String text() { return out.toString(); }
}
