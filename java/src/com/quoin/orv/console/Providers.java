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

    private static final Map<Integer, Set<Query>> ANSWERED = Map.of(
            1, ALL,
            // The node's is-child query is the generic data-service handler's.
            5, ALL_BUT_IS_CHILD);

    /** With {@code all}, every type answers every query (to see what fails). */
    public static boolean answers(int type, Query query, boolean all) {
        if (all) return true;
        Set<Query> q = ANSWERED.get(type);
        return q != null && q.contains(query);
    }
}
