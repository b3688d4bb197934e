package com.quoin.orv.console.render;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermissions;

/**
 * Writes a finished document (JSON, SVG, DOT) to standard output, or to the
 * file named with --out. The library prints its own messages on standard
 * output while the tree is walked; a document written to a file is free of
 * them.
 */
public final class OutputFile {
    private OutputFile() {}

    /** The result is the exit status: 0, or 1 with a message when the file cannot be written. */
    public static int write(String subcommand, String file, byte[] data, PrintStream out) {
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

    /**
     * As {@link #write}, but a file is written under a temporary name in its
     * own directory and renamed into place, so a reader (node_exporter's
     * textfile collector) sees the old file or the new one, never half of one.
     */
    public static int replace(String subcommand, String file, byte[] data, PrintStream out) {
        if (file == null || file.equals("-")) return write(subcommand, file, data, out);
        Path target = Path.of(file).toAbsolutePath();
        Path temporary = null;
        try {
            temporary = Files.createTempFile(target.getParent(), "." + target.getFileName(), ".tmp");
            Files.write(temporary, data);
            Files.setPosixFilePermissions(temporary, PosixFilePermissions.fromString("rw-r--r--"));
            Files.move(temporary, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            return 0;
        } catch (IOException | RuntimeException e) {
            System.err.println(subcommand + ": cannot write " + file + ": " + e);
            try {
                if (temporary != null) Files.deleteIfExists(temporary);
            } catch (IOException ignored) {
                // the message above already says the file was not written
            }
            return 1;
        }
    }
}
