package com.quoin.orv.console.command;

import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * Ends the commands the library started and has not reaped yet, for a
 * console that is stopped by a signal in the middle of a walk: each
 * descendant is asked to end (SIGTERM), and killed if it has not ended
 * within two seconds, so none is left behind.
 */
final class ChildProcesses {
    static final long GRACE_MILLIS = 2000;

    private ChildProcesses() {}

    static void end() {
        List<ProcessHandle> children = ProcessHandle.current().descendants().toList();
        children.forEach(ProcessHandle::destroy);
        long deadline = System.nanoTime() + TimeUnit.MILLISECONDS.toNanos(GRACE_MILLIS);
        for (ProcessHandle p : children) {
            long left = deadline - System.nanoTime();
            try {
                if (left > 0) p.onExit().get(left, TimeUnit.NANOSECONDS);
            } catch (Exception e) {
                // not ended in time (or the wait was cut): killed below
            }
            if (p.isAlive()) p.destroyForcibly();
        }
    }
}
