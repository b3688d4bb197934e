package com.quoin.orv.console.walk;

import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.console.walk.Providers.Query;
import java.util.ArrayList;
import java.util.EnumMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * Walks the resource tree down from a resource as the management server
 * browses it: each resource is asked, in a fixed order, every query its type
 * answers (every query of every type with {@code all}), and a listener hears
 * each answer as it arrives, so a printer can interleave its lines with what
 * the library itself prints. The order per resource: is-child (asked of the
 * parent), state, then properties, primaries (with the current primary),
 * possibly mastered, affiliates, child types, and last the children, which
 * are walked in the order the library reported them. A resource reached
 * twice is reported again but its children are not walked again.
 */
public final class TreeWalker {
    /** One resource reached by the walk and the results of the queries asked so far. */
    public static final class Visit {
        private final Ref ref;
        private final ORVResource resource;
        private final ORVResource parent;
        private final int depth;
        private final Map<Query, Integer> results = new EnumMap<>(Query.class);

        Visit(Ref ref, ORVResource resource, ORVResource parent, int depth) {
            this.ref = ref;
            this.resource = resource;
            this.parent = parent;
            this.depth = depth;
        }

        /** The type, name and label the resource was reported with. */
        public Ref ref() { return ref; }
        /** The object that asked the queries and holds their answers. */
        public ORVResource resource() { return resource; }
        /** The resource whose children list reported this one; null for the start. */
        public ORVResource parent() { return parent; }
        public int depth() { return depth; }
        /** The result of the query (1 success), or null when it was not asked. */
        public Integer result(Query q) { return results.get(q); }
    }

    /** Hears the walk. Every method but {@link #answered} has an empty default. */
    public interface Listener {
        /** After the is-child and state queries of a resource, before its details. */
        default void reached(Visit v) {}

        /** After each of the detail queries and after the children query. */
        void answered(Visit v, Query q, int result);

        /** After the detail queries of a resource, before its children are asked for. */
        default void detailsDone(Visit v) {}
    }

    private static final Query[] DETAILS = {
        Query.PROPERTIES, Query.PRIMARIES, Query.POSSIBLY_MASTERED, Query.AFFILIATES, Query.CHILD_TYPES,
    };

    private final boolean all;
    private final int maxDepth;
    private final Listener listener;
    private final Set<String> seen = new HashSet<>();
    private int resources;
    private int queries;

    /**
     * @param all ask every query of every type, not only those {@link Providers} lists
     * @param maxDepth children of resources at this depth are not asked for (the start is depth 0)
     */
    public TreeWalker(boolean all, int maxDepth, Listener listener) {
        this.all = all;
        this.maxDepth = maxDepth;
        this.listener = listener;
    }

    /** Walks down from the resource (the cluster, as the server does). */
    public void walk(Ref start) {
        walk(start, null, 0);
    }

    /** Resources reached so far, repeats included. */
    public int resources() { return resources; }

    /** Native methods called so far. */
    public int queries() { return queries; }

    private boolean asks(int type, Query q) { return Providers.answers(type, q, all); }

    private void walk(Ref ref, ORVResource parent, int depth) {
        ORVResource r = new ORVResource(ref.type(), ref.name());
        Visit v = new Visit(ref, r, parent, depth);
        resources++;
        if (parent != null && asks(parent.type(), Query.IS_CHILD)) {
            record(v, Query.IS_CHILD, parent.queryIsChild(ref.type(), ref.name()));
        }
        if (asks(ref.type(), Query.STATE)) record(v, Query.STATE, r.queryState());
        listener.reached(v);
        for (Query q : DETAILS) {
            if (!asks(ref.type(), q)) continue;
            listener.answered(v, q, record(v, q, ask(r, q)));
        }
        listener.detailsDone(v);
        if (depth >= maxDepth || !asks(ref.type(), Query.CHILDREN)) return;
        if (!seen.add(ref.type() + "\u0000" + ref.name())) return;
        int children = record(v, Query.CHILDREN, r.queryChildren());
        listener.answered(v, Query.CHILDREN, children);
        if (children != 1) return;
        // A copy: the is-child queries asked of r add to its children list.
        for (Ref child : new ArrayList<>(r.children)) walk(child, r, depth + 1);
    }

    private int record(Visit v, Query q, int result) {
        queries++;
        v.results.put(q, result);
        return result;
    }

    private static int ask(ORVResource r, Query q) {
        return switch (q) {
            case STATE -> r.queryState();
            case PROPERTIES -> r.queryProperties();
            case CHILD_TYPES -> r.queryChildTypes();
            case CHILDREN -> r.queryChildren();
            case PRIMARIES -> r.queryPrimaries();
            case POSSIBLY_MASTERED -> r.queryPossiblyMastered();
            case AFFILIATES -> r.queryAffiliates();
            case IS_CHILD -> throw new IllegalArgumentException("is-child is asked of the parent");
        };
    }

    /** The resources below the start, in walk order, for callers that want the list itself. */
    public static List<Visit> collect(Ref start, boolean all) {
        List<Visit> out = new ArrayList<>();
        TreeWalker w = new TreeWalker(all, Integer.MAX_VALUE, new Listener() {
            @Override public void reached(Visit v) { out.add(v); }
            @Override public void answered(Visit v, Query q, int result) {}
        });
        w.walk(start);
        return out;
    }
}
