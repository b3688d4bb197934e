package com.quoin.orv.test;

import com.quoin.orv.admin.server.util.ORVResource;
import java.util.ArrayList;
import java.util.List;

/**
 * Queries of the data-service suites that also answer what the library
 * printed: the result ("=1" or "=0"), the callbacks in order, then each
 * line the data-service layer printed as "printed LINE" (the bridge's own
 * failure lines left out). Line ends other than the newline stay visible.
 */
final class DsCalls {
    private DsCalls() {}

    static List<String> ask(int type, String name, NetSim.Query q) {
        ORVResource r = new ORVResource(type, name);
        int[] result = new int[1];
        String printed = TestEnv.captureStdout(() -> result[0] = q.run(r));
        List<String> out = new ArrayList<>(List.of("=" + result[0]));
        out.addAll(r.calls());
        for (String line : printed.split("\n", -1)) {
            if (line.isEmpty() || line.startsWith("ORV:: ORVResourceImp")) continue;
            out.add("printed " + line);
        }
        return out;
    }

    static List<String> state(int type, String name) { return ask(type, name, ORVResource::queryState); }
    static List<String> props(int type, String name) { return ask(type, name, ORVResource::queryProperties); }

    /** The expected answer: a result and then the given entries. */
    static List<String> answer(int result, List<String> entries) {
        List<String> out = new ArrayList<>(List.of("=" + result));
        out.addAll(entries);
        return out;
    }

    static List<String> concat(List<String> a, List<String> b) {
        List<String> out = new ArrayList<>(a);
        out.addAll(b);
        return out;
    }
}
