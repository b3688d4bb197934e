package com.quoin.orv.bench;

import java.io.IOException;

/**
 * The counters of bench/jvm/spawncount.cpp, a library preloaded into the
 * benchmark JVM that counts the processes the JVM starts and times the calls
 * that start them.
 */
public final class SpawnCount {
    private SpawnCount() {}

    /** Loads the counter library (it must also be preloaded for the counts to work). */
    public static void load(String path) {
        System.load(path);
        long before = spawns();
        try {
            new ProcessBuilder("/bin/true").start().waitFor();
        } catch (IOException | InterruptedException e) {
            throw new IllegalStateException(e);
        }
        if (spawns() == before) {
            throw new IllegalStateException("spawn counter not active: start the JVM with LD_PRELOAD=" + path);
        }
    }

    /** Processes started by this process with posix_spawn or posix_spawnp. */
    public static native long spawns();
    /** Nanoseconds spent inside those calls. */
    public static native long spawnNanos();
    /** CPU time (user and system) of the calling thread. */
    public static native long threadCpuNanos();
    /** CPU time of the children this process has waited for. */
    public static native long childrenCpuNanos();
    /** Wall time of n posix_spawn runs of /bin/true, each waited for. */
    public static native long timeSpawn(int n);
    /** Wall time of n fork calls whose children exit at once, each waited for. */
    public static native long timeFork(int n);
}
