package com.quoin.orv.console;

import java.io.PrintStream;
import java.util.List;

/** One job of the console, started as {@code Console <name> [args...]}. */
public interface Subcommand {
    /** The word that selects it on the command line. */
    String name();

    /** One line for the usage text: the arguments, two blanks, and what the job does. */
    String summary();

    /** The subcommand's usage line: its name and the arguments of {@link #summary}. */
    default String usage() { return "usage: " + name() + " " + summary().split("  ", 2)[0]; }

    /** Runs the job; the result is the process exit status. */
    int run(List<String> args, PrintStream out) throws Exception;
}
