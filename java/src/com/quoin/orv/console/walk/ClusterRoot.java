package com.quoin.orv.console.walk;

import com.quoin.orv.admin.server.orvadm.ClusterManager;

/**
 * The root of the resource tree, obtained as the management server does at
 * start: getClusterResource, which waits until this node is a cluster member.
 */
public final class ClusterRoot {
    public static final int CLUSTER_TYPE = 1;

    private ClusterRoot() {}

    /**
     * The cluster's name, or null when the library reported none. A note on
     * standard error, headed by the subcommand's name, says so while it waits.
     */
    public static String name(String subcommand) {
        ClusterManager manager = new ClusterManager();
        Thread note = new Thread(() -> {
            try {
                Thread.sleep(3000);
                System.err.println(subcommand + ": waiting for this node to join the cluster (checked once a minute)...");
            } catch (InterruptedException e) {
                // the answer came first
            }
        });
        note.setDaemon(true);
        note.start();
        int ok = manager.getClusterResource(CLUSTER_TYPE);
        note.interrupt();
        return ok == 1 ? manager.rootName : null;
    }
}
