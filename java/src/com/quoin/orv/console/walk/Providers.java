package com.quoin.orv.console.walk;

import java.util.EnumSet;
import java.util.Map;
import java.util.Set;

/**
 * Which queries the walk asks of each resource type: every query of every
 * type from 1 to 16, except the is-child query of the types whose is-child
 * slot is the generic handler.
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
            // is-child slot holds the generic handler, which finds no child of
            // theirs, so the walk does not ask it (it would mark every child).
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
    static boolean answers(int type, Query query, boolean all) {
        if (all) return true;
        Set<Query> q = ANSWERED.get(type);
        return q != null && q.contains(query);
    }
}
