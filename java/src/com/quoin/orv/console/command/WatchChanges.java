package com.quoin.orv.console.command;

import com.quoin.orv.console.render.JsonWriter;
import com.quoin.orv.console.walk.ClusterSnapshot;
import com.quoin.orv.console.walk.ResourceNames;
import java.util.ArrayList;
import java.util.List;
import java.util.Objects;

/**
 * What changed from one walk to the next: a resource appeared or
 * disappeared, its state code or text changed, the current primary of a
 * logical host changed, or a node joined or left the cluster (a node whose
 * state changes between member and not is reported as that, not as a state
 * change). A query that failed is reported as that: the resource's state
 * or children could not be read, and the resources below a children query
 * that failed are not reported as disappeared (nor as appeared when it is
 * answered again). In the order of the newer walk, the disappeared ones last.
 */
final class WatchChanges {
    /** One change; {@code from} and {@code to} are null where there is nothing (no state answer, no primary). */
    record Change(String kind, int type, String name, String from, String to) {
        /** The change as the text form of watch prints it, without its time. */
        String text() {
            String what = ResourceNames.type(type) + " " + name;
            return switch (kind) {
                case "appeared" -> what + " appeared [" + or(to) + "]";
                case "disappeared" -> what + " disappeared";
                case "joined" -> what + " joined the cluster [" + or(to) + "]";
                case "left" -> what + " left the cluster [" + or(to) + "]";
                case "primary" -> what + ": current primary " + or(from) + " -> " + or(to);
                case "state-unread" -> what + ": its state could not be read";
                case "children-unread" -> what + ": its children could not be read";
                case "state-read-again" -> what + ": its state can be read again [" + or(to) + "]";
                case "children-read-again" -> what + ": its children can be read again";
                default -> what + ": " + or(from) + " -> " + or(to);
            };
        }

        /** The change as one line of JSON with its time. */
        String json(String time) {
            StringBuilder b = new StringBuilder();
            new JsonWriter(b, null).beginObject().member("time", time).member("kind", kind).member("type", type)
                    .member("typeName", ResourceNames.type(type)).member("name", name)
                    .member("from", from).member("to", to).endObject();
            return b.toString();
        }

        private static String or(String s) { return s == null ? "none" : s; }
    }

    private WatchChanges() {}

    /** The resource's state as one text ("up: Up"), or null when it was not answered. */
    static String state(ClusterSnapshot.Resource r) {
        if (r.stateCode() == null) return null;
        String text = r.stateText();
        return ResourceNames.state(r.stateCode()) + (text == null || text.isEmpty() ? "" : ": " + text);
    }

    static List<Change> between(ClusterSnapshot before, ClusterSnapshot after) {
        List<Change> out = new ArrayList<>();
        for (ClusterSnapshot.Resource now : after.resources().values()) {
            ClusterSnapshot.Resource then = before.resources().get(now.key());
            if (then == null) {
                if (!belowUnread(now, after, before))
                    out.add(new Change("appeared", now.type(), now.name(), null, state(now)));
                continue;
            }
            String was = state(then), is = state(now);
            if (now.stateFailed() != then.stateFailed()) {
                out.add(new Change(now.stateFailed() ? "state-unread" : "state-read-again", now.type(), now.name(),
                        was, is));
            } else if (now.type() == ClusterSnapshot.NODE_TYPE && then.up() != now.up()) {
                out.add(new Change(now.up() ? "joined" : "left", now.type(), now.name(), was, is));
            } else if (!Objects.equals(was, is)) {
                out.add(new Change("state", now.type(), now.name(), was, is));
            }
            if (!Objects.equals(then.currentPrimary(), now.currentPrimary()))
                out.add(new Change("primary", now.type(), now.name(), then.currentPrimary(), now.currentPrimary()));
            if (now.childrenFailed() != then.childrenFailed())
                out.add(new Change(now.childrenFailed() ? "children-unread" : "children-read-again", now.type(),
                        now.name(), null, null));
        }
        for (ClusterSnapshot.Resource then : before.resources().values())
            if (!after.resources().containsKey(then.key()) && !belowUnread(then, before, after))
                out.add(new Change("disappeared", then.type(), then.name(), state(then), null));
        return out;
    }

    /**
     * Whether the resource, found in {@code walk} and not in {@code other},
     * is missing from {@code other} because a children query failed there:
     * its nearest ancestor that {@code other} has could not read its children.
     */
    private static boolean belowUnread(ClusterSnapshot.Resource r, ClusterSnapshot walk, ClusterSnapshot other) {
        for (String up = r.parent(); up != null; ) {
            ClusterSnapshot.Resource there = other.resources().get(up);
            if (there != null) return there.childrenFailed();
            ClusterSnapshot.Resource here = walk.resources().get(up);
            up = here == null ? null : here.parent();
        }
        return false;
    }
}
