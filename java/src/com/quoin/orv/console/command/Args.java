package com.quoin.orv.console.command;

import java.util.List;

/**
 * Reads a subcommand's arguments one by one. Every fault ends in
 * {@link BadArguments} with a reason naming the word at fault.
 */
final class Args {
    private final List<String> words;
    private int next;

    Args(List<String> words) {
        this.words = words;
    }

    boolean more() { return next < words.size(); }

    /** The next word. */
    String next() { return words.get(next++); }

    /** The word after the option, which needs one. */
    String value(String option) {
        if (!more()) throw new BadArguments(option + " needs a value");
        return next();
    }

    /** A whole number from {@code min} to {@code max}, the option's value. */
    long number(String option, long min, long max) {
        String v = value(option);
        long n;
        try {
            n = Long.parseLong(v);
        } catch (NumberFormatException e) {
            throw new BadArguments(option + " needs a whole number, not '" + v + "'");
        }
        if (n < min || n > max) throw new BadArguments(option + " must be from " + min + " to " + max + ", not " + v);
        return n;
    }

    /** A number of seconds from {@code min} to {@code max}, fractions allowed, the option's value. */
    double seconds(String option, double min, double max) {
        String v = value(option);
        // Only plain decimals: Double.parseDouble would also take "NaN", "Infinity" and hexadecimal forms.
        if (!v.matches("[0-9]{1,9}(\\.[0-9]{1,9})?"))
            throw new BadArguments(option + " needs a number of seconds, not '" + v + "'");
        double s = Double.parseDouble(v);
        if (s < min || s > max) throw new BadArguments(option + " must be from " + min + " to " + max + " seconds, not " + v);
        return s;
    }

    /** The reason for a word that is not an option of the subcommand. */
    static BadArguments unknown(String word) {
        return new BadArguments(word.startsWith("-") && !word.equals("-")
                ? "unknown option " + word : "unexpected argument '" + word + "'");
    }
}
