package com.quoin.orv.console.event;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.console.render.JsonWriter;

/**
 * One log message and the event decoded from it as one line of JSON, for
 * {@code events --json}: {@code "line"} (messages from a file: the line
 * number) or {@code "message"} (from the log device: the count, with
 * {@code "facility"} and {@code "priority"}, each a {@code code} and a
 * {@code name}), then {@code "text"}, {@code "decoded"} and {@code "event"}
 * (null when the message was not decoded) with every field of the event,
 * null where the library set none.
 */
public final class EventJson {
    private EventJson() {}

    /** A message read from a file, as one line of JSON. */
    public static String fromFile(long line, String text, SyslogEvent event) {
        StringBuilder b = new StringBuilder();
        JsonWriter w = new JsonWriter(b, null).beginObject().member("line", line);
        return finish(w, b, text, event);
    }

    /** A message read from the log device (its class codes set by readSyslog), as one line of JSON. */
    public static String fromDevice(long count, SyslogEvent message, SyslogEvent event) {
        StringBuilder b = new StringBuilder();
        JsonWriter w = new JsonWriter(b, null).beginObject().member("message", count);
        w.name("facility").beginObject().member("code", message.facility)
                .member("name", EventText.facility(message.facility)).endObject();
        w.name("priority").beginObject().member("code", message.priority)
                .member("name", EventText.priority(message.priority)).endObject();
        return finish(w, b, message.text, event);
    }

    /**
     * A message as {@code watch --json} shows it between the walks: its time, kind "event", the event's
     * resource as the tree names it ({@code resource}, null when the event names none), and the rest as above.
     */
    public static String inWatch(String time, SyslogEvent message, SyslogEvent event, String resource) {
        StringBuilder b = new StringBuilder();
        JsonWriter w = new JsonWriter(b, null).beginObject().member("time", time).member("kind", "event")
                .member("resource", resource);
        return finish(w, b, message.text, event);
    }

    /** @param event the decoded event, or null when decodeSyslog did not decode the message */
    private static String finish(JsonWriter w, StringBuilder b, String text, SyslogEvent event) {
        w.member("text", text).member("decoded", event != null).name("event");
        if (event == null) {
            w.nullValue();
        } else {
            w.beginObject()
                    .member("resourceType", event.syslogResourceType)
                    .member("messageNumber", event.syslogMessageNum)
                    .member("description", event.description)
                    .member("resourceName", event.resourceName)
                    .member("currentMaster", event.currentMaster)
                    .member("misc", event.misc)
                    .member("dataServiceType", event.dataServiceType)
                    .member("dataServiceSpecific", event.dataServiceSpecific)
                    .endObject();
        }
        w.endObject();
        return b.toString();
    }
}
