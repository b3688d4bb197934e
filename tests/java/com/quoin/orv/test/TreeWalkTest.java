package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quoin.orv.admin.server.orvadm.ClusterManager;
import com.quoin.orv.admin.server.util.ORVResource;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Deque;
import java.util.HashMap;
import java.util.HashSet;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Walks the whole resource tree of a generated cluster as the management
 * server does, from getClusterResource down through every native method of
 * every resource, and checks that every callback is one the resource's type
 * allows: types, state codes, property ids, child names that split back
 * into their parent and part, and the is-child answers.
 */
class TreeWalkTest {
    record Res(int type, String name) {}

    record Answer(int result, List<String> calls, String out) {}

    // What each type may report.
    static final Map<Integer, Set<Integer>> CHILDREN = Map.of(
        1, Set.of(2, 4, 5, 6, 7, 8), 2, Set.of(3), 4, Set.of(15), 5, Set.of(11, 12), 7, Set.of(14),
        8, Set.of(10), 11, Set.of(16));
    static final Map<Integer, Set<Integer>> CHILD_TYPES = Map.of(
        1, Set.of(2, 4, 5, 6, 7, 8), 2, Set.of(3), 4, Set.of(3), 5, Set.of(11, 12), 7, Set.of(14),
        8, Set.of(10), 11, Set.of(16));
    static final Map<Integer, Set<Integer>> STATES = Map.ofEntries(
        Map.entry(1, Set.of(1)), Map.entry(2, Set.of(1, 2, 3, 5, 6)), Map.entry(3, Set.of(1, 2, 3, 5, 6)),
        Map.entry(4, Set.of(1)), Map.entry(5, Set.of(1, 2, 6)), Map.entry(6, Set.of(1, 2, 3)),
        Map.entry(7, Set.of(1)), Map.entry(8, Set.of(1)), Map.entry(10, Set.of(1)),
        Map.entry(11, Set.of(1, 3, 5, 6)), Map.entry(12, Set.of(1, 2, 6)), Map.entry(14, Set.of(1, 6)),
        Map.entry(15, Set.of(1, 2, 6)), Map.entry(16, Set.of(1, 6)));
    static final Map<Integer, Set<Integer>> PROPERTIES = Map.of(
        1, Set.of(1, 3), 2, Set.of(7, 8, 9, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 32, 33, 34),
        3, Set.of(7, 10), 5, Set.of(37), 6, Set.of(2, 12, 35), 7, Set.of(3), 11, Set.of(14), 12, Set.of(4),
        14, Set.of(6));
    // The types whose parents answer the is-child query with 1 and a label.
    static final Set<Integer> CLAIMING_PARENTS = Set.of(1, 2, 4, 8, 11);
    // Every type that the tree holds: every one of their queries must
    // succeed.
    static final Set<Integer> ANSWERING = Set.of(1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16);

    static Stream<Arguments> clusters() {
        return Stream.of(
            Arguments.of("bundled", List.of("--shape", Path.of(TestEnv.sourceDir(), "sim", "demo.json").toString()),
                         ANSWERING),
            // No data services in this shape: every other type is there.
            Arguments.of("five nodes", List.of("--nodes", "5", "--pdbapps", "12", "--lhost", "lh1",
                                               "--afg", "node2=nafo0,nafo1,nafo2", "--link", "node1=0:DOWN",
                                               "--pdb", "node3=down"),
                         Set.of(1, 4, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16)));
    }

    @AfterAll
    static void leave() {
        SimCluster.unuse();
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("clusters")
    void everyCallbackOfTheWholeTreeIsAllowed(String label, List<String> args, Set<Integer> present) {
        NetSim sim = NetSim.shape("{}", args.toArray(new String[0])).use();
        ClusterManager manager = new ClusterManager();
        assertEquals(1, manager.getClusterResource(1));
        assertEquals(1, manager.rootType);

        Walk walk = new Walk();
        walk.run(new Res(1, manager.rootName));
        assertEquals(List.of(), walk.problems, label);

        Map<Integer, Integer> counts = new TreeMap<>();
        for (Res r : walk.seen) counts.merge(r.type(), 1, Integer::sum);
        for (int type : present) assertTrue(counts.containsKey(type), label + ": no resource of type " + type + " in " + counts);
        // Every node of the shape is in the tree, with its private controllers.
        assertTrue(counts.get(5) >= 4, counts.toString());
        assertTrue(walk.seen.contains(new Res(5, sim.local)));
    }

    @Test
    void namesHoldingStrayBytesAreAnsweredByTheNameAsReported() {
        // Configuration names with bytes that are no UTF-8 (the generator writes U+DC00 + b as the
        // byte b): each arrives as its escape surrogate, and every query of the walk, asked by the
        // name as reported, is answered.
        String shape = "{\"cluster\": \"c\\udcff\","
                + " \"nodes\": [\"@local\", \"n\\udce9x\", \"\\udcff\\udcfe\", \"caf\\udcc3\","
                + " \"o\\udce0\\udc81\\udc81\", \"\\udce0\\udc9f\\udcbf\"],"
                + " \"logical_hosts\": [{\"name\": \"lh\\udc80\", \"nodes\": [\"@local\", \"n\\udce9x\"]}],"
                + " \"data_services\": [{\"name\": \"oracle\", \"version\": \"1\", \"base\": \"/o\"}],"
                + " \"instances\": [{\"ds\": \"oracle\", \"name\": \"i\\udcf1\", \"lh\": \"lh\\udc80\"}]}";
        NetSim.shape(shape).use();
        ClusterManager manager = new ClusterManager();
        assertEquals(1, manager.getClusterResource(1));
        assertEquals("c\udcff", manager.rootName);
        Walk walk = new Walk();
        walk.run(new Res(1, manager.rootName));
        assertEquals(List.of(), walk.problems);
        // Overlong sequences (E0 81 81 would be "A", E0 9F BF U+07FF) are no characters: three
        // escapes each, and the name made of them names the node.
        for (Res r : List.of(new Res(5, "n\udce9x"), new Res(5, "\udcff\udcfe"), new Res(5, "caf\udcc3"),
                new Res(5, "o\udce0\udc81\udc81"), new Res(5, "\udce0\udc9f\udcbf"),
                new Res(6, "lh\udc80"), new Res(3, "lh\udc80.ORACLE.i\udcf1")))
            assertTrue(walk.seen.contains(r), r + " not in " + walk.seen);
    }

    static final class Walk {
        final Set<Res> seen = new LinkedHashSet<>();
        final List<String> problems = new ArrayList<>();
        final Set<String> nodes = new HashSet<>();
        final Map<Res, String> labels = new HashMap<>();

        void run(Res root) {
            Deque<Res> queue = new ArrayDeque<>(List.of(root));
            seen.add(root);
            while (!queue.isEmpty()) {
                Res r = queue.poll();
                for (Res child : visit(r)) {
                    if (seen.add(child)) queue.add(child);
                }
            }
        }

        Answer ask(Res r, ORVResource o, NetSim.Query q) {
            o.clearCalls();
            int[] result = new int[1];
            String out = TestEnv.captureStdout(() -> result[0] = q.run(o));
            return new Answer(result[0], o.calls(), out);
        }

        void problem(Res r, String what, Answer a) {
            problems.add(r + " " + what + ": result " + a.result() + " " + a.calls() + " " + a.out().strip());
        }

        // No query of a type in the tree may fail, and a failing query never
        // makes a callback.
        boolean failed(Res r, String what, Answer a) {
            if (a.result() == 1) return false;
            if (ANSWERING.contains(r.type()) || !a.calls().isEmpty()) problem(r, what + " failed", a);
            return true;
        }

        static String[] args(String call) {
            return call.substring(call.indexOf('(') + 1, call.length() - 1).split("\\|", -1);
        }

        List<Res> visit(Res r) {
            ORVResource o = new ORVResource(r.type(), r.name());

            Answer state = ask(r, o, ORVResource::queryState);
            if (!failed(r, "state", state)) {
                if (state.calls().size() != 1 || !state.calls().get(0).startsWith("setState(")
                    || !STATES.getOrDefault(r.type(), Set.of()).contains(Integer.parseInt(args(state.calls().get(0))[0])))
                    problem(r, "state", state);
            }

            Answer props = ask(r, o, ORVResource::queryProperties);
            if (!failed(r, "properties", props)) {
                for (String c : props.calls()) {
                    String[] a = args(c);
                    boolean named = a.length == 3 && (r.type() == 2 || r.type() == 3);
                    boolean known = a.length == 2 && PROPERTIES.getOrDefault(r.type(), Set.of(0, 7, 8, 9, 10))
                                                               .contains(Integer.parseInt(a[0]));
                    if (!c.startsWith("setProperty(") || !(named || known))
                        problem(r, "property " + c, props);
                }
            }

            Answer types = ask(r, o, ORVResource::queryChildTypes);
            Set<Integer> allowedTypes = CHILD_TYPES.getOrDefault(r.type(), Set.of());
            if (types.result() == 0) {
                // No child types: no callback, and nothing printed.
                if (!allowedTypes.isEmpty() && ANSWERING.contains(r.type()) || !types.calls().isEmpty()
                    || ANSWERING.contains(r.type()) && !types.out().isEmpty())
                    problem(r, "child types", types);
            } else if (types.calls().size() != 1) {
                problem(r, "child types", types);
            } else {
                String[] a = args(types.calls().get(0));
                int[] listed = Arrays.stream(a[1].replaceAll("[\\[\\] ]", "").split(",")).mapToInt(Integer::parseInt).toArray();
                if (Integer.parseInt(a[0]) != listed.length || Arrays.stream(listed).anyMatch(t -> !allowedTypes.contains(t)))
                    problem(r, "child types", types);
            }

            List<Res> kids = new ArrayList<>();
            Answer children = ask(r, o, ORVResource::queryChildren);
            if (!failed(r, "children", children)) {
                for (String c : children.calls()) {
                    String[] a = args(c);
                    Res child = new Res(Integer.parseInt(a[0]), a[1]);
                    if (!c.startsWith("createChildResource(") || !CHILDREN.getOrDefault(r.type(), Set.of()).contains(child.type())
                        || !namedAsChild(r, child, a[2]))
                        problem(r, "child " + c, children);
                    labels.put(child, a[2]);
                    kids.add(child);
                    if (child.type() == 5) nodes.add(child.name());
                }
            }

            Answer primaries = ask(r, o, ORVResource::queryPrimaries);
            if (!failed(r, "primaries", primaries)) {
                for (String c : primaries.calls()) {
                    if (r.type() != 6 || !(c.startsWith("addPrimary(5|") || c.startsWith("setCurrentPrimary(5|")))
                        problem(r, "primary " + c, primaries);
                }
            }
            Answer mastered = ask(r, o, ORVResource::queryPossiblyMastered);
            if (!failed(r, "possibly mastered", mastered)) {
                for (String c : mastered.calls()) {
                    if (r.type() != 5 || !c.startsWith("addPossMastered(6|")) problem(r, "possibly mastered " + c, mastered);
                }
            }
            Answer affiliates = ask(r, o, ORVResource::queryAffiliates);
            if (!failed(r, "affiliates", affiliates)) {
                for (String c : affiliates.calls()) {
                    boolean ok = r.type() == 6 && c.startsWith("addAffiliate(3|") || r.type() == 2 && c.startsWith("addAffiliate(6|");
                    if (!ok) problem(r, "affiliate " + c, affiliates);
                }
            }

            for (Res child : kids) {
                Answer is = ask(r, o, x -> x.queryIsChild(child.type(), child.name()));
                if (!ANSWERING.contains(r.type())) continue;
                if (CLAIMING_PARENTS.contains(r.type())) {
                    String label = r.type() == 1 ? child.name() : expectedLabel(r, child);
                    List<String> want = List.of("createChildResource(" + child.type() + "|" + child.name() + "|" + label + ")");
                    if (is.result() != 1 || !is.calls().equals(want)) problem(r, "is-child " + child, is);
                } else if (is.result() != 0 || !is.calls().isEmpty()) {
                    problem(r, "is-child " + child, is);
                }
            }
            return kids;
        }

        // The is-child label that a claiming parent gives its child: a data
        // service labels an instance with its instance name.
        static String expectedLabel(Res parent, Res child) {
            if (parent.type() == 2) return child.name().substring(child.name().lastIndexOf('.') + 1);
            String after = child.name().substring(child.name().indexOf('.') + 1);
            String before = child.name().substring(0, child.name().indexOf('.'));
            return parent.type() == 8 ? "CVM on " + before : after;
        }

        // Whether a child's name and label split back into its parent and
        // part as its type builds them.
        boolean namedAsChild(Res parent, Res child, String label) {
            String n = child.name();
            switch (child.type()) {
                case 11, 12:
                    return n.equals(parent.name() + "." + label) && !label.isEmpty() && n.indexOf('.') == parent.name().length();
                case 16:
                    return n.equals(parent.name() + "." + label) && n.lastIndexOf('.') == parent.name().length();
                case 14:
                    return n.equals(parent.name() + "." + label) && label.matches("[0-9]+");
                case 15:
                case 10: {
                    int dot = n.indexOf('.');
                    if (dot < 0) return false;
                    String host = n.substring(0, dot);
                    String part = n.substring(dot + 1);
                    boolean partOk = child.type() == 10 ? part.equals("CVM") : part.equals(parent.name());
                    return nodes.contains(host) && partOk && label.equals(part + " on " + host);
                }
                case 7:
                    return n.equals("0") || n.equals("1");
                default:
                    return !n.isEmpty();
            }
        }
    }
}
