package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;

/**
 * {@code ./run-demo.sh watch} removes its temporary root on every exit: when
 * the watch ends by itself (here after a SIGTERM to the console alone) once
 * the demo's message sender has ended, and on SIGINT to the whole process
 * group, as Ctrl-C sends it, while the sender still runs.
 */
class DemoWatchTest {
    /** The demo started in a session of its own, its temporary files in a fresh directory. */
    record Demo(ConsoleProcess.Running script, Path tmp) {
        static Demo start() throws IOException {
            Path tmp = Files.createTempDirectory("orvadm-demo-tmp");
            ProcessBuilder pb = new ProcessBuilder("setsid", "bash", Path.of(TestEnv.sourceDir(), "run-demo.sh").toString(), "watch");
            pb.environment().put("TMPDIR", tmp.toString());
            pb.environment().put("ORVADM_BUILD_DIR", TestEnv.buildDir());
            pb.environment().remove("ORVADM_ROOT");
            return new Demo(ConsoleProcess.Running.of(pb), tmp);
        }

        /** The direct children of the script (the console, and the sender while it runs). */
        List<Long> children() {
            long pid = script.process().pid();
            try {
                String list = Files.readString(Path.of("/proc/" + pid + "/task/" + pid + "/children"));
                return Stream.of(list.trim().split(" ")).filter(s -> !s.isEmpty()).map(Long::parseLong).toList();
            } catch (IOException e) {
                return List.of();  // the script has ended
            }
        }

        /** What is left in the temporary directory after the demo ended. */
        List<String> leftBehind() throws IOException {
            try (Stream<Path> s = Files.list(tmp)) {
                return s.map(p -> p.getFileName().toString()).sorted().toList();
            }
        }
    }

    static final String STARTED = "  watching democluster: ";

    /** Completed once the first demo is watching: what it needed is built. */
    static final CompletableFuture<Void> BUILT = new CompletableFuture<>();

    /** The console ends by itself after the sender has sent its messages and ended. */
    static String endsBySelfAfterTheSender() throws Exception {
        Demo demo = Demo.start();
        try {
            demo.script().awaitOutput(STARTED);
        } finally {
            BUILT.complete(null);
        }
        // The demo sends four of its log messages, each shown as an event or a message that was not decoded.
        demo.script().awaitCondition(() -> {
            String out = new String(demo.script().stdoutSoFar(), StandardCharsets.UTF_8);
            return out.lines().filter(l -> l.contains("Z  event ") || l.contains("Z  message (not decoded)")).count() >= 4;
        }, "the demo's four messages");
        demo.script().awaitCondition(() -> demo.children().size() == 1, "the sender's end");
        long console = demo.children().get(0);
        ProcessHandle.of(console).ifPresent(ProcessHandle::destroy);
        ConsoleProcess.Result r = demo.script().finish();
        return check("ends by itself", demo, r, 143);
    }

    /** Ctrl-C while the sender still runs: SIGINT to the process group. */
    static String interrupted() throws Exception {
        BUILT.get(ConsoleProcess.WAIT_SECONDS * 2, java.util.concurrent.TimeUnit.SECONDS);
        Demo demo = Demo.start();
        demo.script().awaitOutput(STARTED);
        demo.script().awaitCondition(() -> demo.children().size() == 2, "the console and the sender");
        ConsoleProcess.Result kill = ConsoleProcess.runMerged(new ProcessBuilder("kill", "-INT", "--",
                "-" + demo.script().process().pid()));
        if (kill.status() != 0) return "kill: " + kill.out();
        ConsoleProcess.Result r = demo.script().finish();
        return check("SIGINT", demo, r, 130);
    }

    static String check(String what, Demo demo, ConsoleProcess.Result r, int status) throws IOException {
        List<String> left = demo.leftBehind();
        String problem = r.status() != status ? "status " + r.status() : !left.isEmpty() ? "left behind: " + left : null;
        try (Stream<Path> all = Files.walk(demo.tmp())) {
            for (Path p : all.sorted(java.util.Comparator.reverseOrder()).toList()) Files.deleteIfExists(p);
        }
        return problem == null ? null : what + ": " + problem + "\n" + r.both();
    }

    @Test
    void theTemporaryRootIsRemovedOnEveryExit() throws Exception {
        // The first run builds what is missing; the second starts once the first is watching.
        CompletableFuture<String> bySelf = CompletableFuture.supplyAsync(() -> call(DemoWatchTest::endsBySelfAfterTheSender));
        CompletableFuture<String> interrupted = CompletableFuture.supplyAsync(() -> call(DemoWatchTest::interrupted));
        assertEquals(java.util.Arrays.asList(null, null), List.of(bySelf, interrupted).stream().map(CompletableFuture::join).toList());
    }

    interface Run {
        String run() throws Exception;
    }

    static String call(Run r) {
        try {
            return r.run();
        } catch (Exception e) {
            throw new IllegalStateException(e);
        }
    }
}
