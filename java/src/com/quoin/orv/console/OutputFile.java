package com.quoin.orv.console;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Writes a finished document (JSON, SVG, DOT) to standard output, or to the
 * file named with --out. The library prints its own messages on standard
 * output while the tree is walked; a document written to a file is free of
 * them.
 */
final class OutputFile {
    private OutputFile() {}

    /** The result is the exit status: 0, or 1 with a message when the file cannot be written. */
    static int write(String subcommand, String file, byte[] data, PrintStream out) {
        if (file == null || file.equals("-")) {
            out.write(data, 0, data.length);
            out.flush();
            return out.checkError() ? 1 : 0;
        }
        try {
            Files.write(Path.of(file), data);
            return 0;
        } catch (IOException | RuntimeException e) {
            System.err.println(subcommand + ": cannot write " + file + ": " + e);
            return 1;
        }
    }
}
