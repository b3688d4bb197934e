package com.quoin.orv.test;

import com.quoin.orv.admin.server.util.ORVResource;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * What the network, interconnect, parallel database and volume manager
 * suites share: a generated cluster in use, queries that answer the
 * callbacks they caused, and the fake commands' log read back.
 */
final class NetSim {
    private static final Pattern ENTRY =
        Pattern.compile("\\{\"cmd\": \"([^\"]*)\", \"node\": \"([^\"]*)\", \"argv\": \\[(.*)\\]\\}");
    private static final Pattern ARG = Pattern.compile("\"((?:[^\"\\\\]|\\\\.)*)\"");

    final SimCluster cluster;
    final String local;

    private NetSim(SimCluster cluster) {
        this.cluster = cluster;
        try {
            this.local = Files.readString(cluster.root().resolve("sim/local_node"), StandardCharsets.UTF_8).strip();
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    /** A cluster of the given shape, "@local" standing for this machine. */
    static NetSim shape(String json, String... more) {
        List<String> args = new ArrayList<>(List.of("--shape-json", json));
        args.addAll(List.of(more));
        return new NetSim(SimCluster.generate(args.toArray(new String[0])));
    }

    /** Points the library at this cluster. */
    NetSim use() {
        cluster.use();
        return this;
    }

    /** "@local" in a name is this machine's node name. */
    String name(String pattern) {
        return pattern.replace("@local", local);
    }

    /** One fake command run: the command, the node it ran on, its arguments. */
    record Run(String cmd, String node, List<String> argv) {
        boolean is(String command, String onNode) { return cmd.equals(command) && node.equals(onNode); }
    }

    /** The fake commands run since the last clearLog. */
    List<Run> runs() {
        List<Run> out = new ArrayList<>();
        for (String line : cluster.commandLog()) {
            Matcher m = ENTRY.matcher(line);
            if (!m.matches()) throw new IllegalStateException("odd log line " + line);
            List<String> argv = new ArrayList<>();
            Matcher a = ARG.matcher(m.group(3));
            while (a.find()) argv.add(unescape(a.group(1)));
            out.add(new Run(unescape(m.group(1)), unescape(m.group(2)), argv));
        }
        return out;
    }

    /** The nodes that the remote shell was asked to reach since clearLog. */
    List<String> remoteHosts() {
        List<String> out = new ArrayList<>();
        for (Run r : runs()) if (r.cmd().equals("rsh")) out.add(r.argv().get(0));
        return out;
    }

    /** Whether any fake command ran on the node (through the remote shell). */
    boolean ranOn(String node) {
        return runs().stream().anyMatch(r -> r.node().equals(node));
    }

    void clearLog() {
        cluster.write("sim/calls.log", "");
    }

    /** Runs one query on a new resource object and answers its callbacks,
     *  with the query's result first ("=1" or "=0"). */
    static List<String> ask(int type, String name, Query q) {
        ORVResource r = new ORVResource(type, name);
        List<String> out = new ArrayList<>();
        int[] result = new int[1];
        // The bridge's failure lines are its own business: keep them out of
        // the test output.
        TestEnv.captureStdout(() -> result[0] = q.run(r));
        out.add("=" + result[0]);
        out.addAll(r.calls());
        return out;
    }

    interface Query {
        int run(ORVResource r);
    }

    static List<String> state(int type, String name) { return ask(type, name, ORVResource::queryState); }
    static List<String> props(int type, String name) { return ask(type, name, ORVResource::queryProperties); }
    static List<String> childTypes(int type, String name) { return ask(type, name, ORVResource::queryChildTypes); }
    static List<String> children(int type, String name) { return ask(type, name, ORVResource::queryChildren); }

    static List<String> isChild(int type, String name, int childType, String childName) {
        return ask(type, name, r -> r.queryIsChild(childType, childName));
    }

    /** The primaries, possibly mastered and affiliates queries, each as ask(). */
    static List<List<String>> relations(int type, String name) {
        return List.of(ask(type, name, ORVResource::queryPrimaries),
                       ask(type, name, ORVResource::queryPossiblyMastered),
                       ask(type, name, ORVResource::queryAffiliates));
    }

    /** A query that fails: result 0, no callback. */
    static final List<String> FAILED = List.of("=0");
    /** A query that succeeds with nothing to report. */
    static final List<String> NOTHING = List.of("=1");

    private static String unescape(String s) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c != '\\' || i + 1 == s.length()) {
                b.append(c);
                continue;
            }
            char n = s.charAt(++i);
            switch (n) {
                case 'n' -> b.append('\n');
                case 't' -> b.append('\t');
                case 'u' -> {
                    b.append((char) Integer.parseInt(s.substring(i + 1, i + 5), 16));
                    i += 4;
                }
                default -> b.append(n);
            }
        }
        return b.toString();
    }
}
