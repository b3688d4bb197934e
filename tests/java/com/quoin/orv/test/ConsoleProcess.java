package com.quoin.orv.test;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;

/**
 * The console run in a JVM of its own under -Xcheck:jni, as an administrator
 * runs it, with the library pointed at a simulated cluster (or at no root).
 */
public final class ConsoleProcess {
    /** What one run gave: exit status, standard output as bytes, standard error as text. */
    public record Result(int status, byte[] stdout, String stderr) {
        public String out() { return new String(stdout, StandardCharsets.UTF_8); }

        /** Standard output and error, for assertion messages. */
        public String both() { return "status " + status + "\n--- stdout\n" + out() + "\n--- stderr\n" + stderr; }
    }

    /**
     * The longest a test waits for a console process (its end, or a sign of it); a console that hangs fails
     * the test then, with what it printed, not at the test runner's limit.
     */
    public static final long WAIT_SECONDS = 60;

    private ConsoleProcess() {}

    /**
     * What the process writes on its standard output, read to its end by a thread of its own, so that a
     * test can wait for the end with a limit.
     */
    static final class Collector {
        private final ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        private final Thread thread;

        Collector(InputStream in) {
            thread = new Thread(() -> {
                byte[] buf = new byte[8192];
                try (in) {
                    for (int n; (n = in.read(buf)) > 0; ) {
                        synchronized (bytes) {
                            bytes.write(buf, 0, n);
                        }
                    }
                } catch (IOException e) {
                    // the process ended and its pipe with it
                }
            }, "console-output");
            thread.setDaemon(true);
            thread.start();
        }

        /** What was read so far. */
        byte[] sofar() {
            synchronized (bytes) {
                return bytes.toByteArray();
            }
        }

        /** Everything, once the writer has closed its end; false if that took longer than the limit. */
        boolean drained(long millis) throws InterruptedException {
            thread.join(Math.max(1, millis));
            return !thread.isAlive();
        }
    }

    /**
     * Waits, at most {@link #WAIT_SECONDS}, for the process to end and its standard output to be read to its
     * end; its exit status. A process still running then is killed, and the test fails with what it printed
     * ({@code printed} gives that, called after the kill).
     */
    static int await(Process process, Collector out, java.util.function.Supplier<String> printed) {
        try {
            long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(WAIT_SECONDS);
            boolean ended = process.waitFor(WAIT_SECONDS, TimeUnit.SECONDS)
                    && out.drained(TimeUnit.NANOSECONDS.toMillis(deadline - System.nanoTime()));
            if (!ended) {
                process.destroyForcibly().waitFor(WAIT_SECONDS, TimeUnit.SECONDS);
                out.drained(1000);
                throw new AssertionError("the console did not end within " + WAIT_SECONDS + " s; it printed:\n"
                        + printed.get());
            }
            return process.exitValue();
        } catch (InterruptedException e) {
            process.destroyForcibly();
            Thread.currentThread().interrupt();
            throw new AssertionError("interrupted while waiting for the console", e);
        }
    }

    /** Runs a tool with {@code input} on its standard input, within the limit; its status and output (both streams). */
    static Result tool(byte[] input, String... command) throws IOException {
        Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
        Collector out = new Collector(p.getInputStream());
        try (var in = p.getOutputStream()) {
            in.write(input);
        } catch (IOException e) {
            // the tool stopped reading; its status and output say why
        }
        int status = await(p, out, () -> new String(out.sofar(), StandardCharsets.UTF_8));
        return new Result(status, out.sofar(), "");
    }

    /** A process whose standard error goes with its standard output: its status and all it printed, waited for within the limit. */
    static Result runMerged(ProcessBuilder pb) throws IOException {
        Process p = pb.redirectErrorStream(true).start();
        p.getOutputStream().close();
        Collector out = new Collector(p.getInputStream());
        int status = await(p, out, () -> new String(out.sofar(), StandardCharsets.UTF_8));
        return new Result(status, out.sofar(), "");
    }

    /**
     * Waits, at most {@link #WAIT_SECONDS}, until {@code condition} holds while the process runs; fails with
     * {@code what} and what the process printed ({@code printed}) when it ends first or the time is up.
     */
    static void awaitCondition(Process process, BooleanSupplier condition, String what, java.util.function.Supplier<String> printed) {
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(WAIT_SECONDS);
        while (!condition.getAsBoolean()) {
            if (!process.isAlive()) throw new AssertionError("the console ended before " + what + "; it printed:\n" + printed.get());
            if (System.nanoTime() > deadline) {
                process.destroyForcibly();
                throw new AssertionError("no " + what + " within " + WAIT_SECONDS + " s; the console printed:\n" + printed.get());
            }
            try {
                Thread.sleep(10);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                throw new AssertionError("interrupted while waiting for " + what, e);
            }
        }
    }

    /** A console started and not yet finished. */
    public static final class Running {
        private final Process process;
        private final Path err;
        private final Collector out;

        private Running(Process process, Path err) {
            this.process = process;
            this.err = err;
            this.out = new Collector(process.getInputStream());
        }

        boolean alive() { return process.isAlive(); }

        /** Starts any process this way: its standard output collected, its standard error kept in a file. */
        public static Running of(ProcessBuilder pb) throws IOException {
            Path err = Files.createTempFile("orvadm-process", ".err");
            return new Running(pb.redirectError(err.toFile()).start(), err);
        }

        /** Waits, within the limit, until {@code condition} holds; fails with {@code what} and what it printed. */
        void awaitCondition(BooleanSupplier condition, String what) {
            ConsoleProcess.awaitCondition(process, condition, what, this::printed);
        }

        /** Waits, within the limit, until the file exists; fails with what the console printed when it does not. */
        void awaitFile(Path file) {
            ConsoleProcess.awaitCondition(process, () -> Files.exists(file), file + " to exist", this::printed);
        }

        /** Waits, within the limit, until its standard output holds {@code text}. */
        public void awaitOutput(String text) {
            awaitOutput(text, 1);
        }

        /** Waits, within the limit, until its standard output holds {@code text} {@code times} times. */
        void awaitOutput(String text, int times) {
            ConsoleProcess.awaitCondition(process, () -> {
                String sofar = new String(out.sofar(), StandardCharsets.UTF_8);
                int n = 0;
                for (int at = sofar.indexOf(text); at >= 0; at = sofar.indexOf(text, at + text.length())) n++;
                return n >= times;
            }, "'" + text + "' " + times + " times on standard output", this::printed);
        }

        Process process() { return process; }

        /** Its standard output so far. */
        byte[] stdoutSoFar() { return out.sofar(); }

        /** Sends it the signal ({@code TERM}, {@code INT}). */
        void signal(String name) {
            try {
                Process kill = new ProcessBuilder("kill", "-" + name, Long.toString(process.pid())).start();
                if (!kill.waitFor(WAIT_SECONDS, TimeUnit.SECONDS) || kill.exitValue() != 0)
                    throw new AssertionError("kill -" + name + " failed");
            } catch (IOException | InterruptedException e) {
                throw new IllegalStateException(e);
            }
        }

        /** What it printed so far, both streams, for a failure message. */
        String printed() {
            String stderr;
            try {
                stderr = new String(Files.readAllBytes(err), StandardCharsets.UTF_8);
            } catch (IOException e) {
                stderr = "(unreadable: " + e + ")";
            }
            return "--- stdout\n" + new String(out.sofar(), StandardCharsets.UTF_8) + "\n--- stderr\n" + stderr;
        }

        /** Waits for the end (its input closed), within the limit, and collects what it wrote. */
        public Result finish() {
            try {
                process.getOutputStream().close();
                int status = await(process, out, this::printed);
                String stderr = new String(Files.readAllBytes(err), StandardCharsets.UTF_8);
                Files.delete(err);
                return new Result(status, out.sofar(), stderr);
            } catch (IOException e) {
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
        return start(Path.of(TestEnv.buildDir(), "java", "classes"), sim, properties, args);
    }

    /** {@link #start}, with the console's classes taken from {@code classPath} (a directory or a jar). */
    static Running start(Path classPath, SimCluster sim, Map<String, String> properties, String... args) {
        try {
            List<String> cmd = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                    "-Xcheck:jni", "-cp", classPath.toString()));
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
