package com.quoin.orv.test;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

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
        return generateIn("orvadm-sim", args);
    }

    /** The same, in a fresh temporary directory whose name begins with the prefix. */
    public static SimCluster generateIn(String prefix, String... args) {
        try {
            Path root = Files.createTempDirectory(prefix);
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

    /** One run of a fake command: its name, the node it ran on, and its arguments. */
    public record Call(String cmd, String node, List<String> argv) {}

    /** The process that started each run of the command so far, in order. */
    public List<Long> parents(String cmd) {
        List<Long> out = new ArrayList<>();
        for (String line : commandLog()) {
            Map<?, ?> m = (Map<?, ?>) Json.parse(line);
            if (cmd.equals(m.get("cmd"))) out.add(((Number) m.get("ppid")).longValue());
        }
        return out;
    }

    /** The runs of the fake commands so far, in order; with names, only the runs of those. */
    public List<Call> calls(String... cmds) {
        List<String> only = List.of(cmds);
        List<Call> out = new ArrayList<>();
        for (String line : commandLog()) {
            Map<?, ?> m = (Map<?, ?>) Json.parse(line);
            List<String> argv = ((List<?>) m.get("argv")).stream().map(String.class::cast).toList();
            Call c = new Call((String) m.get("cmd"), (String) m.get("node"), argv);
            if (only.isEmpty() || only.contains(c.cmd())) out.add(c);
        }
        return out;
    }

    /** Forgets the runs so far. */
    public void clearCalls() { write("sim/calls.log", ""); }

    /** This machine's node name, as the generator named the local node. */
    public String localNode() {
        try {
            return Files.readString(root.resolve("sim/local_node"), StandardCharsets.UTF_8).strip();
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    /**
     * Writes what a fake command keeps for a node (file "membview.out",
     * "afgstat-l.out", "membview.rc", ...; plain node names only).
     */
    public void nodeOutput(String node, String file, String content) {
        write("sim/nodes/" + node + "/" + file, content);
    }

    /** Reads a file under the root. */
    public String read(String relativePath) {
        try {
            Path p = root.resolve(relativePath.startsWith("/") ? relativePath.substring(1) : relativePath);
            return Files.readString(p, StandardCharsets.ISO_8859_1);
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    /** Deletes a file under the root. */
    public void delete(String relativePath) {
        try {
            Files.deleteIfExists(root.resolve(relativePath.startsWith("/") ? relativePath.substring(1) : relativePath));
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
