package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.quoin.orv.admin.server.orvadm.ClusterManager;
import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.console.render.DotWriter;
import com.quoin.orv.console.walk.Providers.Query;
import com.quoin.orv.console.walk.WalkedTree;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import javax.xml.parsers.DocumentBuilderFactory;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.w3c.dom.Document;
import org.w3c.dom.Element;
import org.w3c.dom.NodeList;

/**
 * The console's picture: the escaping of text for DOT labels, the SVG that
 * {@code svg} makes of the bundled and of a hostile-named cluster (well-formed
 * XML, every node and logical host in it, coloured by state, with the lines
 * of mastery, ports, failover groups and instances the native queries report,
 * and nothing that hostile text could have added), and what it says when
 * Graphviz is missing or fails.
 */
class ConsoleSvgTest {
    /** A DOT identifier as the picture makes them, with a table port and compass point where a line has one. */
    static final String ID = "[a-z_]+[0-9_]*(:[a-z]+[0-9]+)?(:[nsew])?";
    static final Pattern EDGE = Pattern.compile("(" + ID + ")->(" + ID + ")");

    @AfterAll
    static void leave() {
        SimCluster.unuse();
    }

    static boolean dotInstalled() {
        try {
            Process p = new ProcessBuilder("dot", "-V").redirectErrorStream(true).start();
            p.getInputStream().readAllBytes();
            return p.waitFor() == 0;
        } catch (IOException | InterruptedException e) {
            return false;
        }
    }

    // ---- escaping

    static Stream<Arguments> visibleText() {
        return Stream.of(
                Arguments.of("plain", "node1", "node1"),
                Arguments.of("tab, newline, return", "a\tb\nc\rd", "a\\tb\\nc\\rd"),
                Arguments.of("other control characters", "\u0000\u001b[31m\u007f\u0085", "\\x00\\x1b[31m\\x7f\\x85"),
                Arguments.of("what SVG cannot hold", "\udce9x\ud800\ufffe\uffff", "\ufffdx\ufffd\ufffd\ufffd"),
                Arguments.of("above U+FFFF kept", "e\ud83d\ude00x", "e\ud83d\ude00x"),
                Arguments.of("DOT and HTML characters kept", "-> [a=\"b\"] {} <i>&amp;\\", "-> [a=\"b\"] {} <i>&amp;\\"),
                Arguments.of("long text cut", "x".repeat(DotWriter.MAX_TEXT + 5), "x".repeat(DotWriter.MAX_TEXT) + "\u2026"),
                Arguments.of("exactly the limit", "y".repeat(DotWriter.MAX_TEXT), "y".repeat(DotWriter.MAX_TEXT)),
                Arguments.of("null", null, ""));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("visibleText")
    void textIsShownWithItsControlCharactersVisible(String label, String value, String shown) {
        assertEquals(shown, DotWriter.visible(value));
    }

    static Stream<Arguments> htmlText() {
        return Stream.of(
                Arguments.of("markup", "<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"),
                Arguments.of("an entity stays text", "&amp;", "&amp;amp;"),
                Arguments.of("quotes", "a\"b'c", "a&quot;b'c"),
                Arguments.of("DOT syntax is only text here", "-> [shape=box] {}; x", "-&gt; [shape=box] {}; x"),
                Arguments.of("Latin-1", "z\u00e9y", "z&#xe9;y"),
                Arguments.of("above U+FFFF", "e\ud83d\ude00x", "e&#x1f600;x"),
                Arguments.of("control characters, visible first", "tab\tx\u001b", "tab\\tx\\x1b"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("htmlText")
    void labelTextIsEscapedForHtmlLikeLabels(String label, String value, String escaped) {
        assertEquals(escaped, DotWriter.html(value));
    }

    @Test
    void everyLabelTextIsPlainAsciiThatReadsBackAsTheVisibleText() {
        Pattern safe = Pattern.compile("([\\x20-\\x7e&&[^&<>\"]]|&(amp|lt|gt|quot|#x[0-9a-f]+);)*");
        List<String> values = new ArrayList<>(List.of("]]>", "<!--", "\"\\\"", "&#x3c;", "a\u2028b", "\ud83d", "<<>>"));
        StringBuilder all = new StringBuilder();
        for (char c = 0; c < 0x800; c++) all.append(c);
        for (int i = 0; i < all.length(); i += DotWriter.MAX_TEXT) {
            values.add(all.substring(i, Math.min(all.length(), i + DotWriter.MAX_TEXT)));
        }
        for (String v : values) {
            String html = DotWriter.html(v);
            assertTrue(safe.matcher(html).matches(), html);
            assertEquals(DotWriter.visible(v), unescape(html), html);
        }
    }

    private static String unescape(String html) {
        Matcher m = Pattern.compile("&(amp|lt|gt|quot|#x([0-9a-f]+));").matcher(html);
        StringBuilder b = new StringBuilder();
        while (m.find()) {
            String r = switch (m.group(1)) {
                case "amp" -> "&";
                case "lt" -> "<";
                case "gt" -> ">";
                case "quot" -> "\"";
                default -> new String(Character.toChars(Integer.parseInt(m.group(2), 16)));
            };
            m.appendReplacement(b, Matcher.quoteReplacement(r));
        }
        return m.appendTail(b).toString();
    }

    // ---- the picture

    /** One group of the SVG: a box or a line, with its DOT identifier, its classes and its texts. */
    record Shape(String id, Set<String> classes, List<String> texts) {
        boolean is(String cls) { return classes.contains(cls); }
    }

    /** The picture's boxes and lines by DOT identifier, read from SVG parsed as XML with no outside DTD. */
    static final class Picture {
        final List<Shape> shapes = new ArrayList<>();

        Picture(byte[] svg) throws Exception {
            DocumentBuilderFactory f = DocumentBuilderFactory.newInstance();
            f.setValidating(false);
            f.setFeature("http://apache.org/xml/features/nonvalidating/load-external-dtd", false);
            Document doc = f.newDocumentBuilder().parse(new ByteArrayInputStream(svg));
            assertEquals("svg", doc.getDocumentElement().getTagName());
            NodeList groups = doc.getElementsByTagName("g");
            for (int i = 0; i < groups.getLength(); i++) {
                Element g = (Element) groups.item(i);
                Set<String> classes = new LinkedHashSet<>(Arrays.asList(g.getAttribute("class").split(" ")));
                NodeList titles = g.getElementsByTagName("title");
                String title = titles.getLength() > 0 ? titles.item(0).getTextContent() : "";
                List<String> texts = new ArrayList<>();
                NodeList t = g.getElementsByTagName("text");
                for (int j = 0; j < t.getLength(); j++) texts.add(t.item(j).getTextContent());
                shapes.add(new Shape(title, classes, texts));
            }
        }

        /** The one box of that class that shows the text as a line of its own. */
        Shape box(String cls, String text) {
            List<Shape> found = shapes.stream().filter(s -> s.is(cls) && s.texts().contains(text)).toList();
            assertEquals(1, found.size(), cls + " showing " + text + ": " + found);
            return found.get(0);
        }

        List<Shape> all(String cls) { return shapes.stream().filter(s -> s.is(cls)).toList(); }

        /** The lines of that class as (from box, to box) pairs, ports and compass points left out. */
        List<List<String>> lines(String cls) {
            List<List<String>> out = new ArrayList<>();
            for (Shape s : all(cls)) {
                Matcher m = EDGE.matcher(s.id());
                assertTrue(m.matches(), "line " + s.id());
                out.add(List.of(m.group(1).split(":")[0], m.group(4).split(":")[0]));
            }
            return out;
        }
    }

    static Stream<Arguments> clusters() {
        return Stream.of(
                Arguments.of("bundled", new String[] {"--shape", Path.of(TestEnv.sourceDir(), "sim", "demo.json").toString()}),
                Arguments.of("hostile names", new String[] {"--shape-json", ConsoleJsonTest.HOSTILE_SHAPE}));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("clusters")
    void thePictureShowsWhatTheNativeQueriesReport(String label, String[] shape) throws Exception {
        assumeTrue(dotInstalled(), "Graphviz dot is not installed");
        SimCluster sim = SimCluster.generate(shape);
        Path file = sim.root().resolve("cluster.svg");
        ConsoleProcess.Result run = ConsoleProcess.run(sim, "svg", "--out", file.toString());
        assertEquals(0, run.status(), run.both());
        // Nothing on standard output; on standard error only the library's own lines (the hostile names make
        // it refuse a remote host), no warning or exception of the console.
        assertEquals(0, run.stdout().length, run.both());
        assertTrue(run.stderr().lines().allMatch(l -> l.startsWith("ORV:: ")), run.both());
        Picture pic = new Picture(Files.readAllBytes(file));

        sim.use();
        ClusterManager manager = new ClusterManager();
        assertEquals(1, manager.getClusterResource(1));
        WalkedTree tree = WalkedTree.walk(new Ref(1, manager.rootName, manager.rootName), false, Integer.MAX_VALUE);
        WalkedTree.Entry cluster = tree.root();

        // Nothing but the console's own identifiers: hostile text added no box or line.
        for (Shape s : pic.shapes) {
            assertTrue(s.id().matches(ID) || EDGE.matcher(s.id()).matches(), "identifier " + s.id());
        }
        assertTrue(pic.shapes.stream().anyMatch(s -> s.texts().stream().anyMatch(
                t -> t.equals("cluster " + DotWriter.visible(cluster.name())))), "title");

        Map<String, String> nodeBox = new HashMap<>();
        List<WalkedTree.Entry> nodes = cluster.children(5);
        assertEquals(nodes.size(), pic.all("cluster-node").size());
        for (WalkedTree.Entry n : nodes) {
            Shape box = pic.box("cluster-node", DotWriter.visible(n.name()));
            nodeBox.put(n.name(), box.id());
            assertTrue(box.is(stateClass(n)), n.name() + " " + box.classes());
            // Its failover groups, under it, each with its adapters.
            List<Shape> groups = pic.all("failover-group").stream().filter(g -> g.id().startsWith(box.id() + "_")).toList();
            List<WalkedTree.Entry> want = n.children(11);
            assertEquals(want.size(), groups.size(), n.name());
            for (int i = 0; i < want.size(); i++) {
                assertTrue(groups.get(i).texts().contains(DotWriter.visible(want.get(i).ref().label())), groups.get(i).toString());
                for (WalkedTree.Entry adapter : want.get(i).children(16)) {
                    assertTrue(groups.get(i).texts().contains(DotWriter.visible(adapter.ref().label())), adapter.name());
                }
            }
        }

        Map<String, String> lhostBox = new HashMap<>();
        List<List<String>> current = new ArrayList<>();
        List<List<String>> possible = new ArrayList<>();
        for (WalkedTree.Entry lh : cluster.children(6)) {
            Shape box = pic.box("logical-host", DotWriter.visible(lh.name()));
            lhostBox.put(lh.name(), box.id());
            assertTrue(box.is(stateClass(lh)), lh.name());
            ORVResource r = lh.visit().resource();
            for (Ref p : r.primaries) {
                boolean now = r.currentPrimary != null && p.name().equals(r.currentPrimary.name());
                (now ? current : possible).add(List.of(hostBox(pic, nodeBox, p.name()), box.id()));
            }
        }
        assertEquals(sorted(current), sorted(pic.lines("current-primary")));
        assertEquals(sorted(possible), sorted(pic.lines("possible-primary")));
        assertFalse(current.isEmpty());

        List<List<String>> wires = new ArrayList<>();
        for (WalkedTree.Entry sw : cluster.children(7)) {
            Shape box = pic.box("sci-switch", "SCI switch " + DotWriter.visible(sw.name()));
            for (WalkedTree.Entry port : sw.children(14)) {
                String host = port.visit().resource().properties.get(6);
                if (host != null) wires.add(List.of(box.id(), hostBox(pic, nodeBox, host)));
            }
        }
        assertEquals(sorted(wires), sorted(pic.lines("attached-host")));

        List<List<String>> carried = new ArrayList<>();
        for (WalkedTree.Entry ds : cluster.children(2)) {
            assertEquals(1, pic.all("data-service").stream()
                    .filter(s -> s.texts().contains(DotWriter.visible(ds.name()))).count(), ds.name());
            for (WalkedTree.Entry inst : ds.children(3)) {
                String lh = inst.visit().resource().properties.get(10);
                if (lh == null) lh = inst.name().substring(0, inst.name().indexOf("." + ds.name() + "."));
                carried.add(List.of(lhostBox.get(lh), pic.box("instance", DotWriter.visible(inst.ref().label())).id()));
            }
        }
        assertEquals(sorted(carried), sorted(pic.lines("instance-host")));

        Shape legend = pic.all("legend").get(0);
        for (String state : List.of("up", "down", "failed", "in doubt", "unknown", "no answer")) {
            assertTrue(legend.texts().contains(state), state);
        }
    }

    /** The box of a node, or of a host that is not among the nodes. */
    private static String hostBox(Picture pic, Map<String, String> nodeBox, String host) {
        String id = nodeBox.get(host);
        return id != null ? id : pic.box("other-host", DotWriter.visible(host)).id();
    }

    private static String stateClass(WalkedTree.Entry e) {
        if (!e.answered(Query.STATE)) return "state-no-answer";
        return switch (e.visit().resource().stateCode) {
            case 1 -> "state-up";
            case 2 -> "state-down";
            case 3 -> "state-failed";
            case 5 -> "state-in-doubt";
            default -> "state-unknown";
        };
    }

    private static List<List<String>> sorted(List<List<String>> pairs) {
        return pairs.stream().sorted((a, b) -> String.join(" ", a).compareTo(String.join(" ", b))).toList();
    }

    @Test
    void theDotTextIsAsciiWithEveryNameOnlyInsideLabels() {
        SimCluster sim = SimCluster.generate("--shape-json", ConsoleJsonTest.HOSTILE_SHAPE);
        ConsoleProcess.Result run = ConsoleProcess.run(sim, "svg", "--dot");
        assertEquals(0, run.status(), run.both());
        String out = new String(run.stdout(), StandardCharsets.ISO_8859_1);
        String dot = out.substring(out.indexOf("digraph cluster {\n"));
        assertTrue(dot.chars().allMatch(c -> c == '\n' || c >= 0x20 && c < 0x7f), "not printable ASCII");
        for (String line : dot.lines().toList()) {
            // Outside the label, a statement holds only identifiers, fixed attributes and their quoted values.
            String outside = line.replaceAll("label=<.*>(?=[,\\]])", "label=<>").replaceAll("label=<.*>;$", "label=<>;");
            assertFalse(outside.contains("shape=box") || outside.contains("&") || outside.contains("\\"), line);
        }
        for (String name : ConsoleJsonTest.HOSTILE_NODES) assertTrue(dot.contains(DotWriter.html(name)), name);
    }

    // ---- Graphviz missing or failing

    static Stream<Arguments> badDots() {
        return Stream.of(
                Arguments.of("missing", null, "svg: cannot run PROGRAM ("),
                Arguments.of("failing", "#!/bin/sh\ncat >/dev/null\necho 'Error: broken' >&2\nexit 3\n",
                        "svg: PROGRAM failed (status 3): Error: broken"),
                Arguments.of("no picture", "#!/bin/sh\ncat >/dev/null\nprintf 'not a picture'\n",
                        "svg: PROGRAM wrote no SVG picture"),
                Arguments.of("nothing read", "#!/bin/sh\nexit 0\n", "svg: PROGRAM wrote no SVG picture"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badDots")
    void aMissingOrFailingDotIsReportedAndWritesNoFile(String label, String script, String message) throws Exception {
        SimCluster sim = SimCluster.generate();
        Path program = sim.root().resolve("fake-dot");
        if (script != null) {
            Files.writeString(program, script);
            Files.setPosixFilePermissions(program, PosixFilePermissions.fromString("rwxr-xr-x"));
        }
        Path file = sim.root().resolve("cluster.svg");
        ConsoleProcess.Result run = ConsoleProcess.run(sim, Map.of("orvadm.dot", program.toString()),
                "svg", "--out", file.toString());
        assertEquals(1, run.status(), run.both());
        assertTrue(run.stderr().startsWith(message.replace("PROGRAM", program.toString())), run.both());
        assertFalse(run.stderr().contains("Exception"), run.both());
        assertFalse(Files.exists(file));
    }
}
