package com.quoin.orv.console;

import java.io.PrintStream;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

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
 */
public final class Console {
    private static final Map<String, Subcommand> COMMANDS = new LinkedHashMap<>();
    /** Why the library could not be loaded, or null; the subcommands are not made without it. */
    private static final String LIBRARY_ERROR = LibraryCheck.load();

    static {
        if (LIBRARY_ERROR == null) {
            register(new TreeCommand());
            register(new EventsCommand());
            register(new CheckMapCommand());
            register(new SvgCommand());
            register(new WatchCommand());
            register(new MetricsCommand());
            register(new ServeCommand());
        }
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
        if (LIBRARY_ERROR != null) {
            System.err.println(LIBRARY_ERROR);
            return 1;
        }
        if (args.length == 0 || !COMMANDS.containsKey(args[0])) {
            usage(args.length == 0 ? null : args[0]);
            return 2;
        }
        List<String> rest = Arrays.asList(args).subList(1, args.length);
        Subcommand command = COMMANDS.get(args[0]);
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

    private static void usage(String unknown) {
        PrintStream err = System.err;
        if (unknown != null) err.println("Console: unknown subcommand '" + unknown + "'");
        err.println("usage: Console SUBCOMMAND [ARGS...]");
        for (Subcommand c : COMMANDS.values()) err.printf("  %-10s %s%n", c.name(), c.summary());
    }
}
