package com.quoin.orv.console.command;

/**
 * A command line that a subcommand cannot run with. {@link com.quoin.orv.console.Console} prints
 * the one-line reason, headed by the subcommand's name, then the
 * subcommand's usage, and exits with status 2.
 */
public final class BadArguments extends RuntimeException {
    private static final long serialVersionUID = 1L;

    BadArguments(String reason) {
        super(reason, null, false, false);
    }
}
