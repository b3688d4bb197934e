package com.quoin.orv.console.walk;

import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.console.walk.Providers.Query;
import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * What one walk of the tree found, reduced to what is watched and measured:
 * each resource once (the first time the walk reached it), its state as the
 * library answered it, the primaries and current primary of each logical
 * host, and how long the walk took. The whole walked tree is kept for the
 * JSON document.
 */
public final class ClusterSnapshot {
    public static final int NODE_TYPE = 5;
    public static final int LOGICAL_HOST_TYPE = 6;
    /** The state code of a resource that is up, and of a node that is a cluster member. */
    static final int UP = 1;

    /**
     * One resource: state null when its state query was not answered;
     * {@code parent} the key of the resource that reported it (null for the
     * cluster); {@code stateFailed} and {@code childrenFailed} whether that
     * query was asked and failed, so that what it would have told is unknown
     * rather than gone.
     */
    public record Resource(int type, String name, Integer stateCode, String stateText, List<String> primaries,
                           String currentPrimary, String parent, boolean stateFailed, boolean childrenFailed) {
        public String key() { return key(type, name); }

        static String key(int type, String name) { return type + "\u0000" + name; }

        public boolean up() { return stateCode != null && stateCode == UP; }
    }

    private final String cluster;
    private final WalkedTree tree;
    private final Map<String, Resource> resources;
    private final double seconds;
    private final double endedAt;

    private ClusterSnapshot(String cluster, WalkedTree tree, Map<String, Resource> resources, double seconds,
                            double endedAt) {
        this.cluster = cluster;
        this.tree = tree;
        this.resources = resources;
        this.seconds = seconds;
        this.endedAt = endedAt;
    }

    /** Walks down from the cluster as the console's tree does and keeps what was found. */
    public static ClusterSnapshot walk(String cluster) {
        long start = System.nanoTime();
        WalkedTree tree = WalkedTree.walk(new Ref(ClusterRoot.CLUSTER_TYPE, cluster, cluster), false, Integer.MAX_VALUE);
        double seconds = (System.nanoTime() - start) / 1e9;
        Map<String, Resource> found = new LinkedHashMap<>();
        for (WalkedTree.Entry e : tree.entries()) {
            ORVResource r = e.visit().resource();
            boolean state = e.answered(Query.STATE);
            List<String> primaries = List.of();
            String current = null;
            if (e.type() == LOGICAL_HOST_TYPE && e.answered(Query.PRIMARIES)) {
                primaries = r.primaries.stream().map(Ref::name).toList();
                current = r.currentPrimary == null ? null : r.currentPrimary.name();
            }
            String parent = e.parent() == null ? null : Resource.key(e.parent().type(), e.parent().name());
            Resource res = new Resource(e.type(), e.name(), state ? r.stateCode : null, state ? r.stateText : null,
                    primaries, current, parent, e.failed(Query.STATE), e.failed(Query.CHILDREN));
            found.putIfAbsent(res.key(), res);
        }
        return new ClusterSnapshot(cluster, tree, Collections.unmodifiableMap(found), seconds,
                System.currentTimeMillis() / 1000.0);
    }

    public String cluster() { return cluster; }

    public WalkedTree tree() { return tree; }

    /** Each resource once, in walk order, by {@link Resource#key}. */
    public Map<String, Resource> resources() { return resources; }

    /** Seconds the walk took. */
    public double seconds() { return seconds; }

    /** When the walk ended, in seconds since the epoch. */
    public double endedAt() { return endedAt; }

    /**
     * Why the walk cannot stand for the cluster, or null: the cluster's own
     * state or children were not answered.
     */
    public String failure() {
        WalkedTree.Entry root = tree.root();
        if (!root.answered(Query.STATE)) return "the library answered no state for the cluster " + cluster;
        if (!root.answered(Query.CHILDREN)) return "the library answered no children for the cluster " + cluster;
        return null;
    }

    public List<Resource> ofType(int type) {
        List<Resource> out = new ArrayList<>();
        for (Resource r : resources.values()) if (r.type() == type) out.add(r);
        return out;
    }
}
