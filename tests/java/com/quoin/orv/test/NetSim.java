package com.quoin.orv.test;

import com.quoin.orv.admin.server.util.ORVResource;
import java.util.ArrayList;
import java.util.List;

/**
 * What the network, interconnect, parallel database and volume manager
 * suites share: a generated cluster in use, queries that answer the
 * callbacks they caused, and the fake commands' log read back.
 */
class NetSim {
    // Set once, when the cluster is generated.
    SimCluster cluster;
    String local;

    /** A cluster that is generated later: SimClusterExtension's. */
    NetSim() {}

    private NetSim(SimCluster cluster) {
        attach(cluster);
    }

    /** Takes the generated cluster as this one. */
    final void attach(SimCluster cluster) {
        this.cluster = cluster;
        this.local = cluster.localNode();
    }

    /** A cluster of the given shape, "@local" standing for this machine. */
    static NetSim shape(String json, String... more) {
        return new NetSim(SimCluster.generate(shapeArgs(json, more)));
    }

    /** The generator's arguments for a cluster of the given shape. */
    static String[] shapeArgs(String json, String... more) {
        List<String> args = new ArrayList<>(List.of("--shape-json", json));
        args.addAll(List.of(more));
        return args.toArray(new String[0]);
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

    /** The fake commands run since the last clearLog. */
    List<SimCluster.Call> runs() {
        return cluster.calls();
    }

    /** Whether the run is of the command on the node. */
    static boolean is(SimCluster.Call run, String cmd, String node) {
        return run.cmd().equals(cmd) && run.node().equals(node);
    }

    /** The nodes that the remote shell was asked to reach since clearLog. */
    List<String> remoteHosts() {
        List<String> out = new ArrayList<>();
        for (SimCluster.Call r : cluster.calls("rsh")) out.add(r.argv().get(0));
        return out;
    }

    /** Whether any fake command ran on the node (through the remote shell). */
    boolean ranOn(String node) {
        return runs().stream().anyMatch(r -> r.node().equals(node));
    }

    void clearLog() {
        cluster.clearCalls();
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
}
