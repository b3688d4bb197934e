package com.quoin.orv.console;

import java.util.EnumSet;
import java.util.Map;
import java.util.Set;

/**
 * Which queries the library answers for each resource type: the walk asks
 * only these, so the tree shows no failures for providers that have not
 * been built. Add a type's queries here when its provider lands.
 */
public final class Providers {
    private Providers() {}

    public enum Query { STATE, PROPERTIES, CHILD_TYPES, CHILDREN, PRIMARIES, POSSIBLY_MASTERED, AFFILIATES, IS_CHILD }

    private static final Set<Query> ALL = EnumSet.allOf(Query.class);
    private static final Set<Query> ALL_BUT_IS_CHILD = EnumSet.complementOf(EnumSet.of(Query.IS_CHILD));

    private static final Map<Integer, Set<Query>> ANSWERED = Map.ofEntries(
            Map.entry(1, ALL),
            Map.entry(4, ALL),
            // Nodes, SCI switches, private controllers and SCI ports: their
            // is-child query is the generic data-service handler's.
            Map.entry(5, ALL_BUT_IS_CHILD),
            Map.entry(6, ALL),
            Map.entry(7, ALL_BUT_IS_CHILD),
            Map.entry(8, ALL),
            Map.entry(10, ALL),
            Map.entry(11, ALL),
            Map.entry(12, ALL_BUT_IS_CHILD),
            Map.entry(14, ALL_BUT_IS_CHILD),
            Map.entry(15, ALL),
            Map.entry(16, ALL),
            // Data services, instances and kinds 9 and 13: the generic
            // data-service handlers.
            Map.entry(2, ALL),
            Map.entry(3, ALL),
            Map.entry(9, ALL),
            Map.entry(13, ALL));

    /** With {@code all}, every type answers every query (to see what fails). */
    public static boolean answers(int type, Query query, boolean all) {
        if (all) return true;
        Set<Query> q = ANSWERED.get(type);
        return q != null && q.contains(query);
    }
}
