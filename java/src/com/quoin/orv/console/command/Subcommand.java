package com.quoin.orv.console.command;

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

    /** Where the library's own messages go while the job runs. */
    enum Messages {
        /** Among the job's lines on standard output, where they occur (text meant for a reader). */
        STANDARD_OUTPUT,
        /** On standard error, so that standard output holds only what a script parses. */
        STANDARD_ERROR,
        /** On standard error, each line led by its time, as the job's own lines are. */
        STANDARD_ERROR_TIMED
    }

    /** Where the library's messages go for these arguments: standard error unless the job says otherwise. */
    default Messages messages(List<String> args) { return Messages.STANDARD_ERROR; }

    /** Runs the job; the result is the process exit status. */
    int run(List<String> args, PrintStream out) throws Exception;
}
