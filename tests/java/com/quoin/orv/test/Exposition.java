package com.quoin.orv.test;

import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.console.walk.Providers.Query;
import com.quoin.orv.console.walk.ResourceNames;
import com.quoin.orv.console.walk.TreeWalker;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/** Reads the samples of Prometheus text exposition back, label values unescaped. */
final class Exposition {
    record Sample(String name, Map<String, String> labels, double value) {}

    private static final Pattern SAMPLE = Pattern.compile("([a-zA-Z_:][a-zA-Z0-9_:]*)(\\{(.*)\\})? (\\S+)");

    private Exposition() {}

    static List<Sample> parse(String text) {
        List<Sample> out = new ArrayList<>();
        for (String line : text.split("\n", -1)) {
            if (line.isEmpty() || line.startsWith("#")) continue;
            Matcher m = SAMPLE.matcher(line);
            if (!m.matches()) throw new AssertionError("not a sample line: " + line);
            out.add(new Sample(m.group(1), m.group(3) == null ? Map.of() : labels(m.group(3), line),
                    Double.parseDouble(m.group(4))));
        }
        return out;
    }

    private static Map<String, String> labels(String s, String line) {
        Map<String, String> out = new LinkedHashMap<>();
        int i = 0;
        while (i < s.length()) {
            int eq = s.indexOf("=\"", i);
            if (eq < 0) throw new AssertionError("bad labels: " + line);
            String name = s.substring(i, eq);
            StringBuilder value = new StringBuilder();
            int j = eq + 2;
            for (; s.charAt(j) != '"'; j++) {
                char c = s.charAt(j);
                if (c == '\\') {
                    char e = s.charAt(++j);
                    value.append(e == 'n' ? '\n' : e);
                    if (e != 'n' && e != '\\' && e != '"') throw new AssertionError("bad escape in " + line);
                } else {
                    value.append(c);
                }
            }
            out.put(name, value.toString());
            i = j + 1;
            if (i < s.length()) {
                if (s.charAt(i) != ',') throw new AssertionError("bad labels: " + line);
                i++;
            }
        }
        return out;
    }

    /** The samples of one metric, by their labels. */
    static Map<Map<String, String>, Double> of(List<Sample> samples, String metric) {
        Map<Map<String, String>, Double> out = new LinkedHashMap<>();
        for (Sample s : samples)
            if (s.name().equals(metric) && out.put(s.labels(), s.value()) != null)
                throw new AssertionError("two samples of " + metric + " with labels " + s.labels());
        return out;
    }

    /** A name as a label value carries it: a lone surrogate (a byte that is not UTF-8) becomes U+FFFD. */
    static String asLabel(String name) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            if (Character.isHighSurrogate(c) && i + 1 < name.length() && Character.isLowSurrogate(name.charAt(i + 1))) {
                b.append(c).append(name.charAt(++i));
            } else {
                b.append(Character.isSurrogate(c) ? '\uFFFD' : c);
            }
        }
        return b.toString();
    }

    /** The states that have a series each, by state code. */
    static final Map<Integer, String> STATES = Map.of(1, "up", 2, "down", 3, "failed", 5, "in_doubt", 6, "unknown");

    /**
     * The values the native queries give for the tree's series: one state
     * series per state (1 for the resource's own), with the node (or logical
     * host) that heads the resource's name as a label, membership, primary,
     * resources.
     */
    static Map<String, Map<Map<String, String>, Double>> nativeSeries(SimCluster sim, String cluster) {
        sim.use();
        Map<String, Map<Map<String, String>, Double>> out = new LinkedHashMap<>();
        for (String m : List.of("orvadm_resource_state", "orvadm_node_member", "orvadm_logical_host_primary",
                "orvadm_walk_resources"))
            out.put(m, new LinkedHashMap<>());
        Set<String> seen = new HashSet<>();
        List<TreeWalker.Visit> visits = TreeWalker.collect(new Ref(1, cluster, cluster), false);
        List<String> nodes = new ArrayList<>(), lhosts = new ArrayList<>();
        for (TreeWalker.Visit v : visits) {
            if (v.ref().type() == 5 && !nodes.contains(v.ref().name())) nodes.add(v.ref().name());
            if (v.ref().type() == 6 && !lhosts.contains(v.ref().name())) lhosts.add(v.ref().name());
        }
        for (TreeWalker.Visit v : visits) {
            seen.add(v.ref().type() + "/" + v.ref().name());
            ORVResource r = v.resource();
            Integer st = v.result(Query.STATE);
            String name = v.ref().name();
            Map<String, String> labels = new LinkedHashMap<>();
            labels.put("type", ResourceNames.type(v.ref().type()).toLowerCase(java.util.Locale.ROOT).replace(' ', '_'));
            labels.put("name", asLabel(name));
            String node = v.ref().type() == 5 ? name : head(name, nodes);
            if (node != null) labels.put("node", asLabel(node));
            String lh = v.ref().type() == 3 ? head(name, lhosts) : null;
            if (lh != null) labels.put("logical_host", asLabel(lh));
            if (st != null && st == 1) {
                Map<Integer, String> states = new LinkedHashMap<>(STATES);
                states.putIfAbsent(r.stateCode, "state_" + r.stateCode);
                for (Map.Entry<Integer, String> s : states.entrySet()) {
                    Map<String, String> l = new LinkedHashMap<>(labels);
                    l.put("state", s.getValue());
                    out.get("orvadm_resource_state").putIfAbsent(l, s.getKey() == r.stateCode ? 1.0 : 0.0);
                }
                if (v.ref().type() == 5)
                    out.get("orvadm_node_member").putIfAbsent(Map.of("node", asLabel(name)), r.stateCode == 1 ? 1.0 : 0.0);
            }
            Integer p = v.result(Query.PRIMARIES);
            if (v.ref().type() == 6 && p != null && p == 1) {
                for (Ref primary : r.primaries)
                    out.get("orvadm_logical_host_primary").putIfAbsent(Map.of("logical_host", asLabel(name),
                            "node", asLabel(primary.name())), r.currentPrimary != null
                            && r.currentPrimary.name().equals(primary.name()) ? 1.0 : 0.0);
            }
        }
        out.get("orvadm_walk_resources").put(Map.of(), (double) seen.size());
        SimCluster.unuse();
        return out;
    }

    /** The longest of the names that heads the resource name followed by a dot, or null. */
    private static String head(String name, List<String> names) {
        String best = null;
        for (String n : names)
            if (name.startsWith(n + ".") && (best == null || n.length() > best.length())) best = n;
        return best;
    }
}
