package com.quoin.orv.test;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/**
 * The console run in a JVM of its own under -Xcheck:jni, as an administrator
 * runs it, with the library pointed at a simulated cluster (or at no root).
 */
final class ConsoleProcess {
    /** What one run gave: exit status, standard output as bytes, standard error as text. */
    record Result(int status, byte[] stdout, String stderr) {
        String out() { return new String(stdout, StandardCharsets.UTF_8); }

        /** Standard output and error, for assertion messages. */
        String both() { return "status " + status + "\n--- stdout\n" + out() + "\n--- stderr\n" + stderr; }
    }

    private ConsoleProcess() {}

    /** A console started and not yet finished. */
    static final class Running {
        private final Process process;
        private final Path err;

        private Running(Process process, Path err) {
            this.process = process;
            this.err = err;
        }

        boolean alive() { return process.isAlive(); }

        /** Waits for the end (its input closed) and collects what it wrote. */
        Result finish() {
            try {
                process.getOutputStream().close();
                byte[] out = process.getInputStream().readAllBytes();
                int status = process.waitFor();
                String stderr = Files.readString(err, StandardCharsets.UTF_8);
                Files.delete(err);
                return new Result(status, out, stderr);
            } catch (IOException | InterruptedException e) {
                throw new IllegalStateException(e);
            }
        }
    }

    /**
     * Starts {@code Console ARGS...}. {@code sim} null: no installation root set.
     * {@code properties}: extra system properties ({@code orvadm.library} defaults to the library under test;
     * a null value leaves the property unset).
     */
    static Running start(SimCluster sim, Map<String, String> properties, String... args) {
        try {
            List<String> cmd = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                    "-Xcheck:jni", "-cp", Path.of(TestEnv.buildDir(), "java", "classes").toString()));
            if (!properties.containsKey("orvadm.library")) cmd.add("-Dorvadm.library=" + System.getProperty("orvadm.library"));
            properties.forEach((k, v) -> {
                if (v != null) cmd.add("-D" + k + "=" + v);
            });
            cmd.add("com.quoin.orv.console.Console");
            cmd.addAll(List.of(args));
            Path err = Files.createTempFile("orvadm-console", ".err");
            ProcessBuilder pb = new ProcessBuilder(cmd).redirectError(err.toFile());
            Map<String, String> env = pb.environment();
            env.remove("ORVADM_ROOT");
            if (sim != null) {
                env.put("ORVADM_ROOT", sim.root().toString());
                env.put("PATH", sim.root().resolve("sim/bin") + ":" + System.getenv("PATH"));
            }
            return new Running(pb.start(), err);
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    /** Runs the console to its end; see {@link #start}. */
    static Result run(SimCluster sim, Map<String, String> properties, String... args) {
        return start(sim, properties, args).finish();
    }

    static Result run(SimCluster sim, String... args) {
        return run(sim, Map.of(), args);
    }
}
