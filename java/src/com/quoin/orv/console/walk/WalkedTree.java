package com.quoin.orv.console.walk;

import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.console.walk.Providers.Query;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Deque;
import java.util.EnumMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The resource tree as one walk of {@link TreeWalker} found it, kept whole
 * for the outputs that are written after the walk (the JSON document, the
 * picture): each resource with its answers and the resources walked below it.
 */
public final class WalkedTree {
    /** One resource reached by the walk. */
    public static final class Entry {
        private final TreeWalker.Visit visit;
        private final boolean repeat;
        private final Entry parent;
        private final List<Entry> children = new ArrayList<>();

        Entry(TreeWalker.Visit visit, boolean repeat, Entry parent) {
            this.visit = visit;
            this.repeat = repeat;
            this.parent = parent;
        }

        /** The entry whose children list reported this one; null for the root. */
        Entry parent() { return parent; }

        public TreeWalker.Visit visit() { return visit; }
        public Ref ref() { return visit.ref(); }
        public int type() { return visit.ref().type(); }
        public String name() { return visit.ref().name(); }

        /** Whether the query was asked and answered with success. */
        public boolean answered(Query q) {
            Integer r = visit.result(q);
            return r != null && r == 1;
        }

        /** Whether the query was asked and did not succeed. */
        public boolean failed(Query q) {
            Integer r = visit.result(q);
            return r != null && r != 1;
        }

        /** Whether the resource was reached before in this walk (its children are then not walked again). */
        public boolean repeat() { return repeat; }

        /** The resources walked below this one, in the order the library reported them. */
        public List<Entry> children() { return Collections.unmodifiableList(children); }

        /** The children of one type. */
        public List<Entry> children(int type) {
            return children.stream().filter(e -> e.type() == type).toList();
        }
    }

    private final Entry root;
    private final int resources;

    private WalkedTree(Entry root, int resources) {
        this.root = root;
        this.resources = resources;
    }

    /** Walks down from the resource as the console's tree does and keeps what it found. */
    public static WalkedTree walk(Ref start, boolean all, int maxDepth) {
        Deque<Entry> path = new ArrayDeque<>();
        Set<String> seen = new HashSet<>();
        List<Entry> top = new ArrayList<>();
        TreeWalker walker = new TreeWalker(all, maxDepth, new TreeWalker.Listener() {
            @Override
            public void reached(TreeWalker.Visit v) {
                while (path.size() > v.depth()) path.pop();
                Entry e = new Entry(v, !seen.add(v.ref().type() + "\u0000" + v.ref().name()), path.peek());
                if (path.isEmpty()) top.add(e);
                else path.peek().children.add(e);
                path.push(e);
            }

            @Override
            public void answered(TreeWalker.Visit v, Query q, int result) {}
        });
        walker.walk(start);
        return new WalkedTree(top.get(0), walker.resources());
    }

    public Entry root() { return root; }

    /** Resources reached, repeats included. */
    public int resources() { return resources; }

    /**
     * The queries whose failure loses part of the tree, with how many of them
     * failed in this walk: a failed state query leaves a resource without its
     * state, a failed children query leaves everything below it unread. Both
     * are always listed, with 0 when none failed.
     */
    public Map<Query, Integer> lossyFailures() {
        Map<Query, Integer> out = new EnumMap<>(Query.class);
        for (Query q : LOSSY) out.put(q, 0);
        for (Entry e : entries())
            for (Query q : LOSSY)
                if (e.failed(q)) out.merge(q, 1, Integer::sum);
        return out;
    }

    /** The queries {@link #lossyFailures} counts. */
    public static final List<Query> LOSSY = List.of(Query.STATE, Query.CHILDREN);

    /** Every entry of the tree, depth first, the root first. */
    List<Entry> entries() {
        List<Entry> out = new ArrayList<>();
        Deque<Entry> todo = new ArrayDeque<>();
        todo.push(root);
        while (!todo.isEmpty()) {
            Entry e = todo.pop();
            out.add(e);
            for (int i = e.children.size() - 1; i >= 0; i--) todo.push(e.children.get(i));
        }
        return out;
    }
}
