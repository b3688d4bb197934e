package com.quoin.orv.console.render;

import com.quoin.orv.console.walk.Providers.Query;
import com.quoin.orv.console.walk.ResourceNames;
import com.quoin.orv.console.walk.WalkedTree;

/**
 * What the cluster picture reads from the walked tree: the resource types
 * and property identifiers it draws, a resource's property, and its state
 * as a box shows it.
 */
final class PictureFacts {
    static final int DATA_SERVICE = 2;
    static final int INSTANCE = 3;
    static final int PARALLEL_SERVICE = 4;
    static final int NODE = 5;
    static final int LOGICAL_HOST = 6;
    static final int SCI_SWITCH = 7;
    static final int VOLUME_MANAGER = 8;
    static final int PUBLIC_CONTROLLER = 11;
    static final int PRIVATE_CONTROLLER = 12;
    static final int SCI_PORT = 14;
    static final int ADAPTER = 16;

    static final int PROP_VOLUME_MANAGER = 1;
    static final int PROP_INTERCONNECT = 3;
    static final int PROP_IP_ADDRESS = 4;
    static final int PROP_ATTACHED_HOST = 6;
    static final int PROP_VERSION = 9;
    static final int PROP_LOGICAL_HOST = 10;
    static final int PROP_DISK_GROUPS = 12;
    static final int PROP_ACTIVE_ADAPTER = 14;
    static final int PROP_IP_ADDRESSES = 35;
    static final int PROP_HA_HOST = 37;

    private PictureFacts() {}

    /** The state as the box shows it: its name, and the library's text when that says more. */
    static String stateText(WalkedTree.Entry e) {
        if (!e.answered(Query.STATE)) return "<I>state: no answer</I>";
        String text = e.visit().resource().stateText;
        String shown = ResourceNames.state(e.visit().resource().stateCode);
        if (text != null && !text.isBlank() && !text.equalsIgnoreCase(shown)) shown += ": " + DotWriter.html(text);
        return shown;
    }

    static String property(WalkedTree.Entry e, int id) {
        if (!e.answered(Query.PROPERTIES)) return null;
        return e.visit().resource().properties.get(id);
    }
}
