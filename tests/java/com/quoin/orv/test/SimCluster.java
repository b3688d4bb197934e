package com.quoin.orv.test;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * A simulated cluster written by sim/gencluster.py into a fresh temporary
 * root, and the process environment that points the library at it.
 */
public final class SimCluster {
    private static final String ORIGINAL_PATH = System.getenv("PATH");

    private final Path root;

    private SimCluster(Path root) {
        this.root = root;
    }

    /** Generates a cluster with the generator's own command-line arguments. */
    public static SimCluster generate(String... args) {
        try {
            Path root = Files.createTempDirectory("orvadm-sim");
            List<String> cmd = new ArrayList<>();
            cmd.add("python3");
            cmd.add(Path.of(TestEnv.sourceDir(), "sim", "gencluster.py").toString());
            cmd.add("--root");
            cmd.add(root.toString());
            cmd.addAll(List.of(args));
            Process p = new ProcessBuilder(cmd).redirectErrorStream(true).start();
            String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            if (p.waitFor() != 0) throw new IllegalStateException("gencluster failed: " + out);
            return new SimCluster(root);
        } catch (IOException | InterruptedException e) {
            throw new IllegalStateException(e);
        }
    }

    public Path root() { return root; }

    /** Points ORVADM_ROOT at this cluster and puts its fake rsh and rcp first on PATH. */
    public SimCluster use() {
        TestEnv.setenv("ORVADM_ROOT", root.toString());
        TestEnv.setenv("PATH", root.resolve("sim/bin") + ":" + ORIGINAL_PATH);
        return this;
    }

    /** Leaves no root set: the library sees the fixed paths themselves. */
    public static void unuse() {
        TestEnv.unsetenv("ORVADM_ROOT");
        TestEnv.setenv("PATH", ORIGINAL_PATH);
    }

    /** The lines of the fake commands' log, one per command run. */
    public List<String> commandLog() {
        Path log = root.resolve("sim/calls.log");
        try {
            return Files.exists(log) ? Files.readAllLines(log, StandardCharsets.UTF_8) : List.of();
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    /** Writes a file under the root, creating its directories. */
    public void write(String relativePath, String content) {
        try {
            Path p = root.resolve(relativePath.startsWith("/") ? relativePath.substring(1) : relativePath);
            Files.createDirectories(p.getParent());
            Files.writeString(p, content, StandardCharsets.ISO_8859_1);
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }
}
