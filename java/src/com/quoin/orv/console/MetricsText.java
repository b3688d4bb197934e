package com.quoin.orv.console;

import java.util.HashSet;
import java.util.Set;

/**
 * One walk as Prometheus text exposition (format version 0.0.4): every
 * metric a gauge, named {@code orvadm_*} with its unit as suffix, each with
 * its HELP and TYPE lines. Label values are escaped as the format asks
 * (backslash, double quote, line feed); a lone surrogate, which stands for
 * a byte of a name that is not UTF-8, is written as U+FFFD so that the text
 * stays valid UTF-8. A series whose labels come out the same as an earlier
 * one's is left out: a scraper refuses duplicates.
 */
final class MetricsText {
    /** The content type of the text, for HTTP. */
    static final String CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

    private final StringBuilder text = new StringBuilder();
    private final Set<String> written = new HashSet<>();

    private MetricsText() {}

    static String of(ClusterSnapshot s) {
        MetricsText m = new MetricsText();
        m.family("orvadm_cluster_info", "The cluster the walk started from (always 1).");
        m.sample("orvadm_cluster_info", 1, "cluster", s.cluster());

        m.family("orvadm_resource_state", "State code of the resource as the library answers it "
                + "(1 up, 2 down, 3 failed, 5 in doubt, 6 unknown).");
        for (ClusterSnapshot.Resource r : s.resources().values())
            if (r.stateCode() != null) m.sample("orvadm_resource_state", r.stateCode(), resourceLabels(r));

        m.family("orvadm_resource_up", "Whether the resource is up (1) or in any other state (0).");
        for (ClusterSnapshot.Resource r : s.resources().values())
            if (r.stateCode() != null) m.sample("orvadm_resource_up", r.up() ? 1 : 0, resourceLabels(r));

        m.family("orvadm_logical_host_primary", "For each primary of a logical host, whether it is the "
                + "current primary (1) or not (0).");
        for (ClusterSnapshot.Resource lh : s.ofType(ClusterSnapshot.LOGICAL_HOST_TYPE))
            for (String node : lh.primaries())
                m.sample("orvadm_logical_host_primary", node.equals(lh.currentPrimary()) ? 1 : 0,
                        "logical_host", lh.name(), "node", node);

        m.family("orvadm_node_member", "Whether the node is a cluster member (1) or not (0).");
        for (ClusterSnapshot.Resource n : s.ofType(ClusterSnapshot.NODE_TYPE))
            if (n.stateCode() != null) m.sample("orvadm_node_member", n.up() ? 1 : 0, "node", n.name());

        m.family("orvadm_walk_duration_seconds", "How long the walk of the resource tree took.");
        m.sample("orvadm_walk_duration_seconds", s.seconds());
        m.family("orvadm_walk_resources", "Resources the walk reached, each counted once.");
        m.sample("orvadm_walk_resources", s.resources().size());
        return m.text.toString();
    }

    private static String[] resourceLabels(ClusterSnapshot.Resource r) {
        return new String[] {"type", ResourceNames.type(r.type()), "name", r.name()};
    }

    private void family(String name, String help) {
        text.append("# HELP ").append(name).append(' ').append(help).append('\n');
        text.append("# TYPE ").append(name).append(" gauge\n");
    }

    private void sample(String name, double value, String... labels) {
        StringBuilder line = new StringBuilder(name);
        if (labels.length > 0) {
            line.append('{');
            for (int i = 0; i < labels.length; i += 2) {
                if (i > 0) line.append(',');
                line.append(labels[i]).append("=\"");
                escape(labels[i + 1], line);
                line.append('"');
            }
            line.append('}');
        }
        if (!written.add(line.toString())) return;
        text.append(line).append(' ');
        if (value == Math.rint(value) && Math.abs(value) < 1e15) text.append((long) value);
        else text.append(value);
        text.append('\n');
    }

    /** Appends the label value escaped for the text format. */
    static void escape(String value, StringBuilder out) {
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            if (c == '\\') out.append("\\\\");
            else if (c == '"') out.append("\\\"");
            else if (c == '\n') out.append("\\n");
            else if (Character.isHighSurrogate(c) && i + 1 < value.length() && Character.isLowSurrogate(value.charAt(i + 1)))
                out.append(c).append(value.charAt(++i));
            else if (Character.isSurrogate(c)) out.append('\uFFFD');
            else out.append(c);
        }
    }
}
