package com.quoin.orv.console.render;

import static com.quoin.orv.console.render.PictureFacts.*;
import static com.quoin.orv.console.render.PictureStyle.*;

import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.console.walk.Providers.Query;
import com.quoin.orv.console.walk.ResourceNames;
import com.quoin.orv.console.walk.WalkedTree;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The cluster as a Graphviz graph, drawn from top to bottom: the SCI
 * switches with their ports, each port joined to the host attached to it;
 * the nodes (in rows, when there are many), each in a frame coloured by its
 * membership, with its private interconnects and, under it, its adapter
 * failover groups and their adapters; the logical hosts, joined to every node that can master them
 * (the current primary by a heavy blue line); the data services with their
 * instances, each joined to the logical host that carries it; and a legend.
 * Every box is coloured by the state the library reported.
 *
 * <p>In the SVG that dot makes of it, each box's group has a class saying
 * what it is ({@code cluster-node}, {@code logical-host}, {@code sci-switch},
 * {@code failover-group}, {@code data-service}, {@code other-host}) and
 * each line's group one saying what it means ({@code current-primary},
 * {@code possible-primary}, {@code attached-host}, {@code instance-host}).
 */
public final class ClusterPicture {
    private final WalkedTree tree;
    private final DotWriter dot = new DotWriter();
    private final Map<String, String> nodeIds = new LinkedHashMap<>();
    private final Map<String, String> lhostIds = new LinkedHashMap<>();
    private final Map<String, String> otherHosts = new LinkedHashMap<>();
    private final List<String> edges = new ArrayList<>();

    private ClusterPicture(WalkedTree tree) {
        this.tree = tree;
    }

    /** The DOT text of the walked cluster. */
    public static String dot(WalkedTree tree) {
        return new ClusterPicture(tree).draw();
    }

    private String draw() {
        WalkedTree.Entry cluster = tree.root();
        List<WalkedTree.Entry> nodes = cluster.children(NODE);
        List<WalkedTree.Entry> lhosts = cluster.children(LOGICAL_HOST);
        List<WalkedTree.Entry> switches = cluster.children(SCI_SWITCH);
        List<WalkedTree.Entry> services = cluster.children(DATA_SERVICE);
        for (int i = 0; i < nodes.size(); i++) nodeIds.putIfAbsent(nodes.get(i).name(), DotWriter.id("n", i));
        for (int i = 0; i < lhosts.size(); i++) lhostIds.putIfAbsent(lhosts.get(i).name(), DotWriter.id("lh", i));

        dot.open("digraph cluster");
        dot.attribute("rankdir", "TB");
        dot.attribute("newrank", "true");
        dot.attribute("nodesep", "0.3");
        dot.attribute("ranksep", "0.55");
        dot.attribute("pad", "0.3");
        dot.attribute("fontname", FONT);
        dot.attribute("fontsize", "16");
        dot.attribute("labelloc", "t");
        dot.attribute("label", title(cluster, nodes, lhosts, services));
        dot.line("node [shape=plain, fontname=\"" + FONT + "\", fontsize=\"11\"];");
        dot.line("edge [fontname=\"" + FONT + "\", fontsize=\"9\", arrowsize=\"0.7\"];");

        drawSwitches(switches);
        drawNodes(nodes);
        drawLogicalHosts(lhosts, nodes);
        List<String> bottom = drawServices(services);
        drawOtherHosts();
        legend();
        List<String> nodeBoxes = nodes.stream().map(n -> nodeIds.get(n.name())).distinct().toList();
        nodeRows(nodeBoxes);
        // The logical hosts below the last row of nodes and its failover groups.
        if (nodeBoxes.size() > nodesPerRow(nodeBoxes.size()) && !lhostIds.isEmpty()) {
            dot.line(nodeBoxes.get(nodeBoxes.size() - 1) + " -> " + lhostIds.values().iterator().next()
                    + " [style=\"invis\", minlen=\"2\", weight=\"0\"];");
        }
        rank("same", lhostIds.values().stream().toList());
        bottom.add("legend");
        // The services and the legend go below the logical hosts (or the nodes), even where no line leads there.
        List<String> above = lhostIds.isEmpty() ? List.copyOf(new LinkedHashSet<>(nodeIds.values())) : List.copyOf(lhostIds.values());
        if (!above.isEmpty()) {
            // The legend hangs from the last service (the chain below), so it stays at the right end.
            String anchor = above.get(above.size() - 1);
            for (String id : bottom.size() > 1 ? bottom.subList(0, bottom.size() - 1) : bottom) {
                dot.line(anchor + " -> " + id + " [style=\"invis\"];");
            }
        }
        rank("same", bottom);
        for (int i = 1; i < bottom.size(); i++) dot.line(bottom.get(i - 1) + " -> " + bottom.get(i) + " [style=\"invis\"];");
        for (String e : edges) dot.line(e);
        dot.close();
        return dot.text();
    }

    /**
     * The nodes side by side, in rows of {@link #nodesPerRow} so that a large
     * cluster stays readable: each row is one rank, the next row two ranks
     * lower (its failover groups sit in the rank between).
     */
    private void nodeRows(List<String> ids) {
        int perRow = nodesPerRow(ids.size());
        for (int start = 0; start < ids.size(); start += perRow) {
            rank("same", ids.subList(start, Math.min(ids.size(), start + perRow)));
        }
        for (int i = perRow; i < ids.size(); i++) {
            dot.line(ids.get(i - perRow) + " -> " + ids.get(i) + " [style=\"invis\", minlen=\"2\"];");
        }
    }

    /** Up to five nodes in one row; more in rows of about the square root of their number, at least four. */
    static int nodesPerRow(int nodes) {
        if (nodes <= 5) return Math.max(1, nodes);
        return Math.max(4, (int) Math.ceil(Math.sqrt(nodes)));
    }

    private void rank(String kind, List<String> ids) {
        if (ids.isEmpty() || ids.size() < 2 && kind.equals("same")) return;
        dot.line("{ rank=" + kind + "; " + String.join("; ", ids) + "; }");
    }

    // ---- the parts of the picture

    private static String title(WalkedTree.Entry cluster, List<WalkedTree.Entry> nodes,
                                List<WalkedTree.Entry> lhosts, List<WalkedTree.Entry> services) {
        // A bold name and plain text never share a line: the viewer's fonts are not the ones dot measured,
        // and the two would run into each other.
        StringBuilder b = new StringBuilder("<B>cluster ").append(DotWriter.html(cluster.name())).append("</B>");
        List<String> facts = new ArrayList<>();
        facts.add("cluster " + stateText(cluster));
        String interconnect = property(cluster, PROP_INTERCONNECT);
        if (interconnect != null) facts.add(DotWriter.html(interconnect) + " interconnect");
        for (WalkedTree.Entry e : cluster.children()) {
            if (e.type() == VOLUME_MANAGER || e.type() == PARALLEL_SERVICE) {
                facts.add(ResourceNames.type(e.type()) + " " + DotWriter.html(e.name()) + " (" + look(e).name() + ")");
            }
        }
        facts.add(count(nodes.size(), "node") + ", " + count(lhosts.size(), "logical host") + ", "
                + count(services.size(), "data service"));
        b.append("<BR/><FONT POINT-SIZE=\"11\">").append(String.join("  \u00b7  ", facts).replace("\u00b7", "&#xb7;"))
                .append("</FONT>");
        return b.toString();
    }

    private static String count(int n, String what) { return n + " " + what + (n == 1 ? "" : "s"); }

    private void drawSwitches(List<WalkedTree.Entry> switches) {
        for (int s = 0; s < switches.size(); s++) {
            WalkedTree.Entry sw = switches.get(s);
            List<WalkedTree.Entry> ports = sw.children(SCI_PORT);
            Look look = look(sw);
            StringBuilder t = table(look);
            t.append("<TR><TD COLSPAN=\"").append(Math.max(1, ports.size())).append("\"><B>SCI switch ")
                    .append(DotWriter.html(sw.name())).append("</B><BR/><FONT POINT-SIZE=\"9\">").append(stateText(sw))
                    .append("</FONT></TD></TR><TR>");
            if (ports.isEmpty()) t.append("<TD>no ports</TD>");
            for (int p = 0; p < ports.size(); p++) {
                WalkedTree.Entry port = ports.get(p);
                String host = property(port, PROP_ATTACHED_HOST);
                t.append("<TD PORT=\"p").append(p).append("\" BORDER=\"1\" COLOR=\"").append(look(port).frame())
                        .append("\" BGCOLOR=\"").append(look(port).fill()).append("\">port ")
                        .append(DotWriter.html(port.ref().label())).append("<BR/><FONT POINT-SIZE=\"9\">")
                        .append(host == null ? "no host" : DotWriter.html(host)).append("</FONT></TD>");
                if (host != null) {
                    edge(DotWriter.id("sw", s) + ":p" + p + ":s", hostId(host) + ":n",
                            "attached-host", "dir=none, color=\"" + WIRE + "\", penwidth=\"1.2\"");
                }
            }
            t.append("</TR></TABLE>");
            node(DotWriter.id("sw", s), "sci-switch " + stateClass(look), t.toString());
        }
        // The switches side by side in their order.
        List<String> ids = new ArrayList<>();
        for (int s = 0; s < switches.size(); s++) ids.add(DotWriter.id("sw", s));
        rank("same", ids);
        for (int s = 1; s < ids.size(); s++) dot.line(ids.get(s - 1) + " -> " + ids.get(s) + " [style=\"invis\"];");
    }

    private void drawNodes(List<WalkedTree.Entry> nodes) {
        for (int i = 0; i < nodes.size(); i++) {
            WalkedTree.Entry n = nodes.get(i);
            String id = DotWriter.id("n", i);
            if (!id.equals(nodeIds.get(n.name()))) continue;   // a node reported twice is drawn once
            Look look = look(n);
            dot.open("subgraph " + DotWriter.id("cluster_n", i));
            dot.attribute("style", "rounded,filled" + (look == NO_ANSWER ? ",dashed" : ""));
            dot.attribute("fillcolor", tint(look));
            dot.attribute("color", look.frame());
            dot.attribute("penwidth", "1.5");
            dot.attribute("label", "");

            StringBuilder t = table(look);
            t.append("<TR><TD><B>").append(DotWriter.html(n.name())).append("</B></TD></TR>");
            t.append("<TR><TD><FONT POINT-SIZE=\"9\">").append(stateText(n)).append("</FONT></TD></TR>");
            String ha = property(n, PROP_HA_HOST);
            if (ha != null) t.append("<TR><TD ALIGN=\"LEFT\">HA host ").append(DotWriter.html(ha)).append("</TD></TR>");
            for (WalkedTree.Entry c : n.children(PRIVATE_CONTROLLER)) {
                String ip = property(c, PROP_IP_ADDRESS);
                t.append("<TR><TD ALIGN=\"LEFT\" BORDER=\"1\" COLOR=\"").append(look(c).frame()).append("\" BGCOLOR=\"")
                        .append(look(c).fill()).append("\">").append(DotWriter.html(c.ref().label())).append(' ')
                        .append(look(c).name()).append(ip == null ? "" : "  " + DotWriter.html(ip)).append("</TD></TR>");
            }
            if (n.failed(Query.CHILDREN)) t.append("<TR><TD><I>interfaces: no answer</I></TD></TR>");
            t.append("</TABLE>");
            node(id, "cluster-node " + stateClass(look), t.toString());

            List<WalkedTree.Entry> groups = n.children(PUBLIC_CONTROLLER);
            for (int g = 0; g < groups.size(); g++) {
                String gid = DotWriter.id("n", i, g);
                node(gid, "failover-group " + stateClass(look(groups.get(g))), group(groups.get(g)).toString());
                dot.line(id + " -> " + gid + " [style=\"invis\"];");
            }
            dot.close();
        }
    }

    private static StringBuilder group(WalkedTree.Entry g) {
        Look look = look(g);
        String active = property(g, PROP_ACTIVE_ADAPTER);
        StringBuilder t = table(look);
        t.append("<TR><TD COLSPAN=\"2\"><B>").append(DotWriter.html(g.ref().label())).append("</B><BR/>")
                .append("<FONT POINT-SIZE=\"9\">").append(stateText(g)).append("</FONT></TD></TR>");
        for (WalkedTree.Entry a : g.children(ADAPTER)) {
            boolean isActive = a.ref().label() != null && a.ref().label().equals(active);
            t.append("<TR><TD ALIGN=\"LEFT\" BORDER=\"1\" COLOR=\"").append(look(a).frame()).append("\" BGCOLOR=\"")
                    .append(look(a).fill()).append("\">").append(isActive ? "<B>" : "")
                    .append(DotWriter.html(a.ref().label())).append(isActive ? "</B>" : "")
                    .append("</TD><TD ALIGN=\"LEFT\"><FONT POINT-SIZE=\"9\">").append(isActive ? "active" : look(a).name())
                    .append("</FONT></TD></TR>");
        }
        if (g.children(ADAPTER).isEmpty()) {
            t.append("<TR><TD COLSPAN=\"2\"><I>").append(active == null ? "no adapters" : "active "
                    + DotWriter.html(active)).append("</I></TD></TR>");
        }
        return t.append("</TABLE>");
    }

    private void drawLogicalHosts(List<WalkedTree.Entry> lhosts, List<WalkedTree.Entry> nodes) {
        Set<String> drawn = new LinkedHashSet<>();
        for (WalkedTree.Entry lh : lhosts) {
            String id = lhostIds.get(lh.name());
            if (!drawn.add(id)) continue;
            Look look = look(lh);
            StringBuilder t = table(look);
            t.append("<TR><TD><B>").append(DotWriter.html(lh.name())).append("</B></TD></TR>");
            t.append("<TR><TD><FONT POINT-SIZE=\"9\">logical host  ").append(stateText(lh)).append("</FONT></TD></TR>");
            String ips = property(lh, PROP_IP_ADDRESSES);
            if (ips != null) t.append("<TR><TD>").append(DotWriter.html(ips)).append("</TD></TR>");
            String dgs = property(lh, PROP_DISK_GROUPS);
            if (dgs != null) t.append("<TR><TD><FONT POINT-SIZE=\"9\">disk groups ").append(DotWriter.html(dgs))
                    .append("</FONT></TD></TR>");
            t.append("</TABLE>");
            node(id, "logical-host " + stateClass(look), t.toString());

            ORVResource r = lh.visit().resource();
            String current = r.currentPrimary == null ? null : r.currentPrimary.name();
            Set<String> masters = new LinkedHashSet<>();
            if (lh.answered(Query.PRIMARIES)) r.primaries.forEach(p -> masters.add(p.name()));
            // A node that says it can master the host, though the host does not list it.
            for (WalkedTree.Entry n : nodes) {
                if (n.answered(Query.POSSIBLY_MASTERED)
                        && n.visit().resource().possMastered.stream().anyMatch(m -> m.name().equals(lh.name()))) {
                    masters.add(n.name());
                }
            }
            if (current != null) masters.add(current);
            for (String m : masters) {
                if (m.equals(current)) {
                    edge(hostId(m), id, "current-primary", "color=\"" + CURRENT_PRIMARY
                            + "\", penwidth=\"3\", minlen=\"2\", label=\"master\", fontcolor=\"" + CURRENT_PRIMARY + "\"");
                } else {
                    edge(hostId(m), id, "possible-primary", "color=\"" + POSSIBLE_PRIMARY
                            + "\", style=\"dashed\", minlen=\"2\"");
                }
            }
        }
    }

    /**
     * Each data service is a frame, named at its foot, holding one box per
     * instance, so the line from a logical host reaches the instance it
     * carries without crossing the service's name.
     */
    private List<String> drawServices(List<WalkedTree.Entry> services) {
        List<String> boxes = new ArrayList<>();
        for (int s = 0; s < services.size(); s++) {
            WalkedTree.Entry ds = services.get(s);
            Look look = look(ds);
            dot.open("subgraph " + DotWriter.id("cluster_ds", s));
            dot.attribute("class", "data-service " + stateClass(look));
            dot.attribute("style", "rounded,filled" + (look == NO_ANSWER ? ",dashed" : ""));
            dot.attribute("fillcolor", look.fill());
            dot.attribute("color", look.frame());
            dot.attribute("labelloc", "b");
            dot.attribute("fontsize", "11");
            String version = property(ds, PROP_VERSION);
            dot.attribute("label", "<B>" + DotWriter.html(ds.name()) + "</B><BR/><FONT POINT-SIZE=\"9\">data service"
                    + (version == null ? "" : " " + DotWriter.html(version)) + "  " + stateText(ds) + "</FONT>");
            List<WalkedTree.Entry> instances = ds.children(INSTANCE);
            for (int i = 0; i < instances.size(); i++) {
                WalkedTree.Entry inst = instances.get(i);
                Look il = look(inst);
                String id = DotWriter.id("ds", s, i);
                boxes.add(id);
                node(id, "instance " + stateClass(il), table(il).append("<TR><TD>").append(DotWriter.html(inst.ref().label()))
                        .append("</TD></TR><TR><TD><FONT POINT-SIZE=\"9\">instance  ").append(stateText(inst))
                        .append("</FONT></TD></TR></TABLE>").toString());
                String lh = instanceHost(inst, ds);
                if (lh != null) {
                    edge(lhostId(lh), id, "instance-host", "dir=none, color=\"" + il.frame() + "\", penwidth=\"1.5\"");
                }
            }
            if (instances.isEmpty()) {
                String id = DotWriter.id("ds", s, 0);
                boxes.add(id);
                node(id, "no-instances", "<TABLE BORDER=\"0\"><TR><TD><I>"
                        + (ds.failed(Query.CHILDREN) ? "instances: no answer" : "no instances") + "</I></TD></TR></TABLE>");
            }
            dot.close();
        }
        return boxes;
    }

    /**
     * The logical host that carries an instance: its logical host property,
     * else the logical host its name starts with (instances are named
     * HOST.SERVICE.INSTANCE).
     */
    private String instanceHost(WalkedTree.Entry inst, WalkedTree.Entry ds) {
        String lh = property(inst, PROP_LOGICAL_HOST);
        if (lh != null) return lh;
        String best = null;
        for (String known : lhostIds.keySet()) {
            if (inst.name().startsWith(known + "." + ds.name() + ".") && (best == null || known.length() > best.length())) {
                best = known;
            }
        }
        return best;
    }

    /** Hosts named by ports, logical hosts or instances that are not among the nodes or logical hosts. */
    private void drawOtherHosts() {
        for (Map.Entry<String, String> h : otherHosts.entrySet()) {
            node(h.getValue(), "other-host", "<TABLE BORDER=\"1\" STYLE=\"dashed\" CELLBORDER=\"0\" COLOR=\""
                    + NO_ANSWER.frame() + "\"><TR><TD>" + DotWriter.html(h.getKey())
                    + "</TD></TR><TR><TD><FONT POINT-SIZE=\"9\">not in the tree</FONT></TD></TR></TABLE>");
        }
    }

    private void legend() {
        node("legend", "legend", legendTable());
    }

    // ---- helpers

    private String hostId(String host) {
        String id = nodeIds.get(host);
        return id != null ? id : otherHost(host);
    }

    private String lhostId(String lh) {
        String id = lhostIds.get(lh);
        return id != null ? id : otherHost(lh);
    }

    private String otherHost(String name) {
        return otherHosts.computeIfAbsent(name, k -> DotWriter.id("x", otherHosts.size()));
    }

    private void node(String id, String cssClass, String label) {
        Map<String, String> a = new LinkedHashMap<>();
        a.put("class", cssClass);
        a.put("label", label);
        dot.statement(id, a);
    }

    private void edge(String from, String to, String cssClass, String attributes) {
        edges.add(from + " -> " + to + " [class=\"" + cssClass + "\", " + attributes + "];");
    }
}
