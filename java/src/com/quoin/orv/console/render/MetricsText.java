package com.quoin.orv.console.render;

import com.quoin.orv.console.Version;
import com.quoin.orv.console.walk.ClusterSnapshot;
import com.quoin.orv.console.walk.Providers;
import com.quoin.orv.console.walk.ResourceNames;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;

/**
 * What the console exports as Prometheus text exposition (format version
 * 0.0.4), named {@code orvadm_*} with the unit as suffix, each family with
 * its HELP and TYPE lines, a family without samples left out. A resource's
 * state is one series per state, 1 for the one it is in and 0 for the
 * others, so a state change never makes a series vanish; a resource whose
 * state query failed has none (and the failure is counted). Label values
 * are escaped as the format asks (backslash, double quote, line feed); a
 * lone surrogate, which stands for a byte of a name that is not UTF-8, is
 * written as U+FFFD so that the text stays valid UTF-8. A series whose
 * labels come out the same as an earlier one's is left out: a scraper
 * refuses duplicates.
 */
public final class MetricsText {
    /** The content type of the text, for HTTP. */
    public static final String CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

    /** The states a resource's series are written for, by state code, as label values. */
    static final Map<Integer, String> STATES = new LinkedHashMap<>();

    static {
        STATES.put(1, "up");
        STATES.put(2, "down");
        STATES.put(3, "failed");
        STATES.put(5, "in_doubt");
        STATES.put(6, "unknown");
    }

    /**
     * What is exported: the version, whether this node has joined the cluster,
     * the last finished walk (null before the first) and whether it succeeded,
     * when a walk last succeeded (NaN: never), and the counters kept across
     * walks (null for a single walk, which has none).
     */
    public record Exported(String version, boolean joined, ClusterSnapshot walk, boolean walkOk, double lastSuccess,
                           Counters counters) {}

    /** Counters kept by a process that walks again and again. */
    public record Counters(Map<String, Long> queryFailures, Map<String, Long> primaryChanges,
                           Map<List<String>, Long> events) {}

    private final StringBuilder text = new StringBuilder();
    private final Set<String> written = new HashSet<>();
    private final List<String> family = new ArrayList<>();

    private MetricsText() {}

    /** One walk on its own, as the metrics subcommand writes it. */
    public static String of(ClusterSnapshot s) {
        return of(new Exported(Version.get(), true, s, s.failure() == null,
                s.failure() == null ? s.endedAt() : Double.NaN, null));
    }

    public static String of(Exported x) {
        MetricsText m = new MetricsText();
        m.begin("orvadm_build_info", "gauge", "The console's version (always 1).");
        m.sample("orvadm_build_info", 1, "version", x.version());
        m.begin("orvadm_local_node_joined", "gauge", "Whether this node has been found a cluster member (1); "
                + "0 while the library waits for it to join.");
        m.sample("orvadm_local_node_joined", x.joined() ? 1 : 0);
        ClusterSnapshot s = x.walk();
        m.begin("orvadm_walk_success", "gauge", "Whether the last finished walk of the resource tree read the "
                + "cluster (1) or failed or has not finished yet (0).");
        m.sample("orvadm_walk_success", x.walkOk() ? 1 : 0);
        m.begin("orvadm_walk_last_success_timestamp_seconds", "gauge",
                "When a walk of the resource tree last succeeded, in seconds since the epoch.");
        if (!Double.isNaN(x.lastSuccess())) m.sample("orvadm_walk_last_success_timestamp_seconds", x.lastSuccess());
        m.begin("orvadm_walk_duration_seconds", "gauge", "How long the last finished walk of the resource tree took.");
        if (s != null) m.sample("orvadm_walk_duration_seconds", s.seconds());
        m.begin("orvadm_walk_query_failures", "gauge", "Queries of the last finished walk that failed, by query "
                + "(state: a resource has no state series; children: what is below it is not exported).");
        if (s != null)
            s.tree().lossyFailures().forEach((q, n) -> m.sample("orvadm_walk_query_failures", n, "query", query(q)));
        if (x.counters() != null) {
            m.begin("orvadm_query_failures_total", "counter", "Failed queries of every walk so far, by query.");
            x.counters().queryFailures().forEach((q, n) -> m.sample("orvadm_query_failures_total", n, "query", q));
        }
        if (s != null && x.walkOk()) resources(m, s);
        if (x.counters() != null) {
            m.begin("orvadm_logical_host_primary_changes_total", "counter",
                    "Times the current primary of a logical host moved to another node, seen from walk to walk.");
            x.counters().primaryChanges().forEach((lh, n) ->
                    m.sample("orvadm_logical_host_primary_changes_total", n, "logical_host", lh));
            m.begin("orvadm_events_total", "counter", "Cluster log messages decoded into events, by message id "
                    + "and priority.");
            x.counters().events().forEach((k, n) ->
                    m.sample("orvadm_events_total", n, "message_id", k.get(0), "priority", k.get(1)));
        }
        m.end();
        return m.text.toString();
    }

    private static void resources(MetricsText m, ClusterSnapshot s) {
        m.begin("orvadm_cluster_info", "gauge", "The cluster the walk started from (always 1).");
        m.sample("orvadm_cluster_info", 1, "cluster", s.cluster());
        m.begin("orvadm_walk_resources", "gauge", "Resources the last walk reached, each counted once.");
        m.sample("orvadm_walk_resources", s.resources().size());

        List<String> nodes = names(s, ClusterSnapshot.NODE_TYPE);
        List<String> lhosts = names(s, ClusterSnapshot.LOGICAL_HOST_TYPE);
        m.begin("orvadm_resource_state", "gauge", "For each state, whether the resource is in it (1) or not (0); "
                + "no series when its state could not be read.");
        for (ClusterSnapshot.Resource r : s.resources().values()) {
            if (r.stateCode() == null) continue;
            List<String> labels = new ArrayList<>(List.of("type", type(r.type()), "name", r.name()));
            String node = r.type() == ClusterSnapshot.NODE_TYPE ? r.name() : owner(r.name(), nodes);
            if (node != null) labels.addAll(List.of("node", node));
            if (r.type() == INSTANCE_TYPE) {
                String lh = owner(r.name(), lhosts);
                if (lh != null) labels.addAll(List.of("logical_host", lh));
            }
            Map<Integer, String> states = new LinkedHashMap<>(STATES);
            states.putIfAbsent(r.stateCode(), "state_" + r.stateCode());
            for (Map.Entry<Integer, String> st : states.entrySet()) {
                List<String> l = new ArrayList<>(labels);
                l.addAll(List.of("state", st.getValue()));
                m.sample("orvadm_resource_state", st.getKey().equals(r.stateCode()) ? 1 : 0, l.toArray(String[]::new));
            }
        }

        m.begin("orvadm_node_member", "gauge", "Whether the node is a cluster member (1) or not (0).");
        for (ClusterSnapshot.Resource n : s.ofType(ClusterSnapshot.NODE_TYPE))
            if (n.stateCode() != null) m.sample("orvadm_node_member", n.up() ? 1 : 0, "node", n.name());

        m.begin("orvadm_logical_host_primary", "gauge", "For each primary of a logical host, whether it is the "
                + "current primary (1) or not (0).");
        for (ClusterSnapshot.Resource lh : s.ofType(ClusterSnapshot.LOGICAL_HOST_TYPE))
            for (String node : lh.primaries())
                m.sample("orvadm_logical_host_primary", node.equals(lh.currentPrimary()) ? 1 : 0,
                        "logical_host", lh.name(), "node", node);
    }

    static final int INSTANCE_TYPE = 3;

    /** The resource type as a label value: its name in snake case ("cluster_node", "sci_port"). */
    static String type(int code) {
        return ResourceNames.type(code).toLowerCase(Locale.ROOT).replace(' ', '_');
    }

    /** The query as a label value. */
    public static String query(Providers.Query q) {
        return q.name().toLowerCase(Locale.ROOT);
    }

    private static List<String> names(ClusterSnapshot s, int type) {
        return s.ofType(type).stream().map(ClusterSnapshot.Resource::name).toList();
    }

    /**
     * The node or logical host a resource's name is headed by ("phys-beta" of
     * "phys-beta.nafo1"): the longest of the names followed by a dot, or null.
     */
    static String owner(String name, List<String> owners) {
        String best = null;
        for (String o : owners)
            if (name.startsWith(o + ".") && (best == null || o.length() > best.length())) best = o;
        return best;
    }

    /** Starts a family; its header is written with its first sample. */
    private void begin(String name, String type, String help) {
        end();
        family.add("# HELP " + name + " " + help + "\n");
        family.add("# TYPE " + name + " " + type + "\n");
    }

    private void end() {
        family.clear();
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
        for (String h : family) text.append(h);
        family.clear();
        text.append(line).append(' ');
        if (value == Math.rint(value) && Math.abs(value) < 1e15) text.append((long) value);
        else text.append(String.format(Locale.ROOT, "%.6f", value));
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
