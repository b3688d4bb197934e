package com.quoin.orv.console;

import java.util.concurrent.CompletableFuture;
import java.util.function.Supplier;

/**
 * One walk shared by every request: a walk is reused for the minimum
 * interval after it ended, and a request that comes while a walk is under
 * way waits for that walk instead of starting one of its own. Walks never
 * overlap.
 */
final class SharedWalk {
    private final Supplier<ClusterSnapshot> walker;
    private final long minNanos;
    private ClusterSnapshot last;
    private long lastEnded;
    private CompletableFuture<ClusterSnapshot> running;

    SharedWalk(Supplier<ClusterSnapshot> walker, double minSeconds) {
        this.walker = walker;
        this.minNanos = (long) (minSeconds * 1e9);
    }

    /** The walk to answer with: the last one while it is fresh, else the one under way or a new one. */
    ClusterSnapshot get() {
        CompletableFuture<ClusterSnapshot> mine;
        synchronized (this) {
            if (last != null && System.nanoTime() - lastEnded < minNanos) return last;
            if (running != null) {
                mine = running;
            } else {
                running = new CompletableFuture<>();
                mine = null;
            }
        }
        if (mine != null) return mine.join();
        CompletableFuture<ClusterSnapshot> result;
        ClusterSnapshot walk = null;
        RuntimeException failure = null;
        try {
            walk = walker.get();
        } catch (RuntimeException e) {
            failure = e;
        }
        synchronized (this) {
            result = running;
            running = null;
            if (walk != null) {
                last = walk;
                lastEnded = System.nanoTime();
            }
        }
        if (failure != null) {
            result.completeExceptionally(failure);
            throw failure;
        }
        result.complete(walk);
        return walk;
    }
}
