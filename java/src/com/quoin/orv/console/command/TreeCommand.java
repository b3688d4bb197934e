package com.quoin.orv.console.command;

import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.console.render.JsonTree;
import com.quoin.orv.console.walk.ClusterRoot;
import com.quoin.orv.console.walk.Providers.Query;
import com.quoin.orv.console.walk.ResourceNames;
import com.quoin.orv.console.walk.TreeWalker;
import com.quoin.orv.console.walk.WalkedTree;
import java.io.PrintStream;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;

/**
 * {@code tree [--depth N] [--all]}: obtains the root resource as the
 * management server does at start (getClusterResource, which waits until
 * this node is a cluster member), then walks the tree down from the cluster,
 * asking each resource every query its type answers, and prints an indented
 * tree of type, name, label, state, properties and relations.
 */
public final class TreeCommand implements Subcommand {
    static final int CLUSTER_TYPE = ClusterRoot.CLUSTER_TYPE;
    private static final String STEP = "  ";

    private int maxDepth = Integer.MAX_VALUE;
    private boolean all;
    private boolean json;
    private String jsonOut;
    private PrintStream out;

    @Override
    public String name() { return "tree"; }

    @Override
    public String summary() {
        return "[--depth N] [--all] [--json [--out FILE]]  print the resource tree of the cluster";
    }

    /** The text tree shows the library's lines where they occur; --json keeps standard output to the document. */
    @Override
    public Messages messages(List<String> args) {
        return args.contains("--json") ? Messages.STANDARD_ERROR : Messages.STANDARD_OUTPUT;
    }

    @Override
    public int run(List<String> args, PrintStream out) {
        this.out = out;
        for (Args a = new Args(args); a.more(); ) {
            String word = a.next();
            switch (word) {
                case "--depth" -> maxDepth = (int) a.number(word, 0, Integer.MAX_VALUE);
                case "--all" -> all = true;
                case "--json" -> json = true;
                case "--out" -> jsonOut = a.value(word);
                default -> throw Args.unknown(word);
            }
        }
        if (jsonOut != null && !json) throw new BadArguments("--out goes with --json");
        String cluster = ClusterRoot.name("tree");
        if (cluster == null) {
            System.err.println("tree: the library reported no cluster resource");
            return 1;
        }
        Ref start = new Ref(CLUSTER_TYPE, cluster, cluster);
        if (json) return JsonTree.print(WalkedTree.walk(start, all, maxDepth), jsonOut, out);
        walk(start);
        return 0;
    }

    /** Prints each resource as the walker reaches it, interleaved with what the library prints. */
    private void walk(Ref start) {
        new TreeWalker(all, maxDepth, new TreeWalker.Listener() {
            @Override
            public void reached(TreeWalker.Visit v) { printHeader(v); }

            @Override
            public void answered(TreeWalker.Visit v, Query q, int result) { printAnswer(v, q, result); }

            @Override
            public void detailsDone(TreeWalker.Visit v) { out.flush(); }
        }).walk(start);
    }

    private static String indent(TreeWalker.Visit v) { return STEP.repeat(v.depth()); }

    private static String detail(TreeWalker.Visit v) { return indent(v) + STEP + "  "; }

    private void printHeader(TreeWalker.Visit v) {
        Ref ref = v.ref();
        ORVResource r = v.resource();
        StringBuilder line = new StringBuilder(indent(v))
                .append(ResourceNames.type(ref.type())).append(' ').append(ref.name());
        if (ref.label() != null && !ref.label().equals(ref.name())) line.append("  \"").append(ref.label()).append('"');
        Integer isChild = v.result(Query.IS_CHILD);
        if (isChild != null && isChild != 1) line.append("  [not confirmed as a child]");
        Integer state = v.result(Query.STATE);
        if (state != null) {
            if (state == 1) {
                line.append("  [").append(ResourceNames.state(r.stateCode));
                if (r.stateText != null && !r.stateText.isEmpty()) line.append(": ").append(r.stateText);
                line.append(']');
            } else {
                line.append("  [state: no answer]");
            }
        }
        out.println(line);
    }

    private void printAnswer(TreeWalker.Visit v, Query q, int result) {
        ORVResource r = v.resource();
        String detail = detail(v);
        switch (q) {
            case PROPERTIES -> {
                if (result == 1) {
                    for (Map.Entry<Integer, String> p : r.properties.entrySet())
                        out.println(detail + "- " + ResourceNames.property(p.getKey()) + ": " + p.getValue());
                    for (String[] p : r.namedProperties)
                        out.println(detail + "- " + p[0] + (p[1].isEmpty() ? "" : " (" + p[1] + ")") + ": " + p[2]);
                } else {
                    out.println(detail + "! properties: no answer");
                }
            }
            case PRIMARIES -> {
                if (result == 1) {
                    relation(detail, "primaries", r.primaries);
                    if (r.currentPrimary != null) out.println(detail + "current primary: " + r.currentPrimary.name());
                } else {
                    out.println(detail + "! primaries: no answer");
                }
            }
            case POSSIBLY_MASTERED -> {
                if (result == 1) relation(detail, "possibly masters", r.possMastered);
                else out.println(detail + "! possibly mastered: no answer");
            }
            case AFFILIATES -> {
                if (result == 1) relation(detail, "affiliates", r.affiliates);
                else out.println(detail + "! affiliates: no answer");
            }
            case CHILD_TYPES -> {
                if (result == 1) {
                    out.println(detail + "child types: "
                            + r.childTypes.stream().map(ResourceNames::type).collect(Collectors.joining(", ")));
                }
            }
            case CHILDREN -> {
                if (result != 1) out.println(detail + "! children: no answer");
            }
            default -> { }
        }
    }

    private void relation(String indent, String what, List<Ref> refs) {
        if (refs.isEmpty()) return;
        out.println(indent + what + ": " + refs.stream().map(Ref::name).collect(Collectors.joining(", ")));
    }
}
