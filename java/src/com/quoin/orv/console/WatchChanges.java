package com.quoin.orv.console;

import java.util.ArrayList;
import java.util.List;
import java.util.Objects;

/**
 * What changed from one walk to the next: a resource appeared or
 * disappeared, its state code or text changed, the current primary of a
 * logical host changed, or a node joined or left the cluster (a node whose
 * state changes between member and not is reported as that, not as a state
 * change). In the order of the newer walk, the disappeared ones last.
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
                out.add(new Change("appeared", now.type(), now.name(), null, state(now)));
                continue;
            }
            String was = state(then), is = state(now);
            if (now.type() == ClusterSnapshot.NODE_TYPE && then.up() != now.up()) {
                out.add(new Change(now.up() ? "joined" : "left", now.type(), now.name(), was, is));
            } else if (!Objects.equals(was, is)) {
                out.add(new Change("state", now.type(), now.name(), was, is));
            }
            if (!Objects.equals(then.currentPrimary(), now.currentPrimary()))
                out.add(new Change("primary", now.type(), now.name(), then.currentPrimary(), now.currentPrimary()));
        }
        for (ClusterSnapshot.Resource then : before.resources().values())
            if (!after.resources().containsKey(then.key()))
                out.add(new Change("disappeared", then.type(), then.name(), state(then), null));
        return out;
    }
}
