package com.quoin.orv.console;

import java.io.PrintStream;
import java.util.List;

/** One job of the console, started as {@code Console <name> [args...]}. */
public interface Subcommand {
    /** The word that selects it on the command line. */
    String name();

    /** One line for the usage text. */
    String summary();

    /** Runs the job; the result is the process exit status. */
    int run(List<String> args, PrintStream out) throws Exception;
}
