package com.quoin.orv.admin.server.util;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The callbacks an object received from the native library, in order, each
 * written as {@code method(arg|arg|...)}.
 */
public class CallRecorder {
    private final List<String> calls = new ArrayList<>();

    public synchronized void record(String method, Object... args) {
        StringBuilder b = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) b.append('|');
            Object a = args[i];
            b.append(a instanceof int[] ? Arrays.toString((int[]) a) : String.valueOf(a));
        }
        calls.add(b.append(')').toString());
    }

    public synchronized List<String> calls() {
        return new ArrayList<>(calls);
    }

    public synchronized void clear() {
        calls.clear();
    }
}
