package com.quoin.orv.console;

import com.quoin.orv.console.command.BadArguments;
import com.quoin.orv.console.command.CheckMapCommand;
import com.quoin.orv.console.command.EventsCommand;
import com.quoin.orv.console.command.MetricsCommand;
import com.quoin.orv.console.command.ServeCommand;
import com.quoin.orv.console.command.Subcommand;
import com.quoin.orv.console.command.SvgCommand;
import com.quoin.orv.console.command.TreeCommand;
import com.quoin.orv.console.command.WatchCommand;
import java.io.PrintStream;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The administrator's console over liborvadm: does what the management
 * server does, through the same native methods, and prints what the library
 * reports. One subcommand per job:
 *
 * <pre>
 *   java -cp CLASSES -Dorvadm.library=/full/path/liborvadm.so.1 com.quoin.orv.console.Console tree
 * </pre>
 *
 * On a cluster node neither the property nor ORVADM_ROOT is needed: the
 * library is loaded from its installed place and reads the node's own files.
 * The usage, the help and the version come without the library: it is
 * loaded only when a subcommand is about to run.
 */
public final class Console {
    private static final Map<String, Subcommand> COMMANDS = new LinkedHashMap<>();
    /** The words that ask for the usage (exit status 0), on their own or after a subcommand. */
    static final Set<String> HELP = Set.of("--help", "-h", "help");
    static final String VERSION = "--version";

    static {
        // Making a subcommand loads nothing: each touches the library's classes only when it runs.
        register(new TreeCommand());
        register(new EventsCommand());
        register(new CheckMapCommand());
        register(new SvgCommand());
        register(new WatchCommand());
        register(new MetricsCommand());
        register(new ServeCommand());
    }

    private Console() {}

    /** Adds a subcommand; later jobs register theirs here. */
    static void register(Subcommand command) {
        COMMANDS.put(command.name(), command);
    }

    public static void main(String[] args) throws Exception {
        System.exit(run(args, System.out));
    }

    static int run(String[] args, PrintStream out) throws Exception {
        if (args.length == 0) {
            usage(System.err);
            return 2;
        }
        String first = args[0];
        if (HELP.contains(first)) return help(Arrays.asList(args).subList(1, args.length), out);
        if (first.equals(VERSION) && args.length == 1) {
            out.println("orvadm console " + Version.get());
            out.flush();
            return 0;
        }
        Subcommand command = COMMANDS.get(first);
        if (command == null) {
            System.err.println("Console: unknown " + (first.startsWith("-") ? "option '" : "subcommand '") + first + "'");
            usage(System.err);
            return 2;
        }
        List<String> rest = Arrays.asList(args).subList(1, args.length);
        if (rest.size() == 1 && HELP.contains(rest.get(0)) && !rest.get(0).equals("help")) {
            printCommand(command, out);
            return 0;
        }
        String libraryError = LibraryCheck.load();
        if (libraryError != null) {
            System.err.println(libraryError);
            return 1;
        }
        Subcommand.Messages messages = command.messages(rest);
        if (messages != Subcommand.Messages.STANDARD_OUTPUT)
            LibraryMessages.toStandardError(messages == Subcommand.Messages.STANDARD_ERROR_TIMED);
        int status;
        try {
            status = command.run(rest, out);
        } catch (BadArguments e) {
            out.flush();
            System.err.println(command.name() + ": " + e.getMessage());
            System.err.println(command.usage());
            return 2;
        }
        out.flush();
        return status;
    }

    /** {@code help [SUBCOMMAND]}: the usage of all, or of one, on standard output. */
    private static int help(List<String> rest, PrintStream out) {
        if (rest.isEmpty()) {
            usage(out);
            out.flush();
            return 0;
        }
        Subcommand command = rest.size() == 1 ? COMMANDS.get(rest.get(0)) : null;
        if (command == null) {
            System.err.println(rest.size() == 1 ? "Console: unknown subcommand '" + rest.get(0) + "'"
                    : "Console: help takes one subcommand at most");
            usage(System.err);
            return 2;
        }
        printCommand(command, out);
        return 0;
    }

    private static void printCommand(Subcommand command, PrintStream out) {
        out.println(command.usage());
        out.println("  " + command.summary().split("  ", 2)[1]);
        out.flush();
    }

    private static void usage(PrintStream to) {
        to.println("usage: Console SUBCOMMAND [ARGS...]");
        for (Subcommand c : COMMANDS.values()) to.printf("  %-10s %s%n", c.name(), c.summary());
        to.println("       Console help [SUBCOMMAND] | SUBCOMMAND --help | --help | -h | --version");
    }
}
