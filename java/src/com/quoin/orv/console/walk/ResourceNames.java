package com.quoin.orv.console.walk;

import java.util.Map;

/** What the type codes, state codes and property identifiers mean, for display. */
public final class ResourceNames {
    private ResourceNames() {}

    private static final Map<Integer, String> TYPES = Map.ofEntries(
            Map.entry(1, "cluster"),
            Map.entry(2, "data service"),
            Map.entry(3, "data service instance"),
            Map.entry(4, "parallel service"),
            Map.entry(5, "cluster node"),
            Map.entry(6, "logical host"),
            Map.entry(7, "SCI switch"),
            Map.entry(8, "cluster volume manager"),
            Map.entry(9, "kind 9"),
            Map.entry(10, "volume manager access"),
            Map.entry(11, "public network controller"),
            Map.entry(12, "private network controller"),
            Map.entry(13, "kind 13"),
            Map.entry(14, "SCI port"),
            Map.entry(15, "service replica"),
            Map.entry(16, "public network adapter"));

    private static final Map<Integer, String> STATES = Map.of(
            1, "up", 2, "down", 3, "failed", 5, "in doubt", 6, "unknown");

    private static final Map<Integer, String> PROPERTIES = Map.ofEntries(
            Map.entry(1, "volume manager"),
            Map.entry(2, "default master"),
            Map.entry(3, "interconnect type"),
            Map.entry(4, "IP address"),
            Map.entry(6, "attached host"),
            Map.entry(7, "data service name"),
            Map.entry(8, "packages"),
            Map.entry(9, "version"),
            Map.entry(10, "logical host"),
            Map.entry(12, "disk groups"),
            Map.entry(14, "active adapter"),
            Map.entry(15, "start method"),
            Map.entry(16, "stop method"),
            Map.entry(17, "network start method"),
            Map.entry(18, "network stop method"),
            Map.entry(19, "abort method"),
            Map.entry(20, "network abort method"),
            Map.entry(21, "fault monitor start method"),
            Map.entry(22, "fault monitor stop method"),
            Map.entry(23, "fault monitor init method"),
            Map.entry(26, "start timeout"),
            Map.entry(27, "stop timeout"),
            Map.entry(28, "network start timeout"),
            Map.entry(29, "network stop timeout"),
            Map.entry(30, "abort timeout"),
            Map.entry(31, "network abort timeout"),
            Map.entry(32, "fault monitor start timeout"),
            Map.entry(33, "fault monitor stop timeout"),
            Map.entry(34, "fault monitor init timeout"),
            Map.entry(35, "IP addresses"),
            Map.entry(37, "HA host address"));

    public static String type(int code) {
        return TYPES.getOrDefault(code, "type " + code);
    }

    public static String state(int code) {
        return STATES.getOrDefault(code, "state " + code);
    }

    public static String property(int id) {
        return PROPERTIES.getOrDefault(id, "property " + id);
    }
}
