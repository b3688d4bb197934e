package com.quoin.orv.admin.server.orvadm;

import com.quoin.orv.admin.server.util.CallRecorder;
import com.quoin.orv.admin.server.util.OrvadmLibrary;
import java.util.List;

/**
 * Obtains the root of the resource tree: getClusterResource blocks until
 * this node is a cluster member, then reports the cluster through
 * createResource.
 */
public class ClusterManager {
    static {
        OrvadmLibrary.load();
    }

    private final CallRecorder recorder = new CallRecorder();
    public int rootType;
    public String rootName;

    public native int getClusterResource(int type);

    public void createResource(int type, String name) {
        recorder.record("createResource", type, name);
        rootType = type;
        rootName = name;
    }

    public List<String> calls() { return recorder.calls(); }
}
