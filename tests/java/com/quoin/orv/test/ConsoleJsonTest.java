package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import com.quoin.orv.admin.server.orvadm.ClusterManager;
import com.quoin.orv.admin.server.util.ORVResource;
import com.quoin.orv.admin.server.util.ORVResource.Ref;
import com.quoin.orv.console.render.JsonWriter;
import com.quoin.orv.console.walk.Providers.Query;
import com.quoin.orv.console.walk.WalkedTree;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The console's JSON: the writer's escaping of every kind of character, the
 * document of {@code tree --json} against what the native queries report for
 * the same cluster (the bundled one, and one whose names come from hostile
 * configuration files), the lines of {@code events --json}, and the message
 * when the library cannot be loaded.
 */
class ConsoleJsonTest {
    /** A cluster whose configuration files hold hostile names, and the names the library reports for them. */
    static final String HOSTILE_SHAPE = "{\"cluster\": \"c\\\"l\\u00e9<&>\","
            + " \"nodes\": [\"@local\", \"n\\\"q\\\\b\", \"z\\udce9y\", \"e\\ud83d\\ude00x\", \"esc\\u001bx;tab\\tx\","
            + " \"-> [shape=box] {}\"],"
            + " \"logical_hosts\": [{\"name\": \"lh\\\"<b>&amp;]\", \"nodes\": [\"@local\", \"n\\\"q\\\\b\"]}],"
            + " \"data_services\": [{\"name\": \"oracle\", \"version\": \"1\", \"base\": \"/o\"}],"
            + " \"instances\": [{\"ds\": \"oracle\", \"name\": \"i\\\"\\\\n\", \"lh\": \"lh\\\"<b>&amp;]\"}]}";
    /** The hostile names as Java strings: a byte that is no UTF-8 arrives as the lone surrogate U+DC00 + byte. */
    static final List<String> HOSTILE_NODES = List.of("n\"q\\b", "z\udce9y", "e\ud83d\ude00x", "esc\u001bx;tab\tx",
            "-> [shape=box] {}");
    static final String HOSTILE_CLUSTER = "c\"l\u00e9<&>";
    static final String HOSTILE_LHOST = "lh\"<b>&amp;]";
    static final String HOSTILE_INSTANCE = "i\"\\n";

    /** The names the document gives the queries, in the order failedQueries lists them. */
    static final Map<Query, String> QUERY_NAMES = new LinkedHashMap<>();

    static {
        QUERY_NAMES.put(Query.STATE, "state");
        QUERY_NAMES.put(Query.PROPERTIES, "properties");
        QUERY_NAMES.put(Query.CHILD_TYPES, "childTypes");
        QUERY_NAMES.put(Query.CHILDREN, "children");
        QUERY_NAMES.put(Query.PRIMARIES, "primaries");
        QUERY_NAMES.put(Query.POSSIBLY_MASTERED, "possiblyMastered");
        QUERY_NAMES.put(Query.AFFILIATES, "affiliates");
    }

    @AfterAll
    static void leave() {
        SimCluster.unuse();
    }

    // ---- the writer

    static Stream<Arguments> escapes() {
        return Stream.of(
                Arguments.of("plain", "abc 123", "\"abc 123\""),
                Arguments.of("quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""),
                Arguments.of("short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""),
                Arguments.of("other control characters", "\u0000\u0001\u001f\u007f", "\"\\u0000\\u0001\\u001f\\u007f\""),
                Arguments.of("slash stays", "/a/b", "\"/a/b\""),
                Arguments.of("Latin-1", "\u00e9\u00ff", "\"\\u00e9\\u00ff\""),
                Arguments.of("line separators", "\u2028\u2029", "\"\\u2028\\u2029\""),
                Arguments.of("above U+FFFF", "\ud83d\ude00", "\"\\ud83d\\ude00\""),
                Arguments.of("unpaired surrogates", "\udce9x\ud800", "\"\\udce9x\\ud800\""),
                Arguments.of("empty", "", "\"\""));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("escapes")
    void theWriterEscapesEveryCharacterThatNeedsIt(String label, String value, String literal) {
        assertEquals(literal, JsonWriter.quote(value));
        assertEquals(value, Json.parse(literal));
        // The whole of the text is printable ASCII, whatever the value held.
        assertTrue(literal.chars().allMatch(c -> c >= 0x20 && c < 0x7f), literal);
    }

    @Test
    void everyCharacterSurvivesAWrittenDocument() {
        StringBuilder all = new StringBuilder();
        for (char c = 0; c < 0x3000; c++) all.append(c);
        all.append("\ud83d\ude00\udbff\udfff\uffff");
        String value = all.toString();
        for (String indent : new String[] {null, "  "}) {
            StringBuilder text = new StringBuilder();
            new JsonWriter(text, indent).beginObject().member(value, value).name("list").beginArray()
                    .value(value).value(-7).value(true).nullValue().beginObject().endObject().beginArray().endArray()
                    .endArray().endObject();
            Object doc = Json.parse(text.toString());
            Map<String, Object> expected = new LinkedHashMap<>();
            expected.put(value, value);
            List<Object> list = new ArrayList<>(List.of(value, -7L, true));
            list.add(null);
            list.add(Map.of());
            list.add(List.of());
            expected.put("list", list);
            assertEquals(expected, doc, "indent " + indent);
            assertEquals(indent == null, text.indexOf("\n") < 0);
        }
    }

    static Stream<Arguments> misuses() {
        return Stream.of(
                Arguments.of("value without a name in an object", (Consumer<JsonWriter>) w -> w.beginObject().value(1)),
                Arguments.of("name in an array", (Consumer<JsonWriter>) w -> w.beginArray().name("a")),
                Arguments.of("two names in a row", (Consumer<JsonWriter>) w -> w.beginObject().name("a").name("b")),
                Arguments.of("closing the wrong bracket", (Consumer<JsonWriter>) w -> w.beginObject().endArray()),
                Arguments.of("closing after a name", (Consumer<JsonWriter>) w -> w.beginObject().name("a").endObject()),
                Arguments.of("closing nothing", (Consumer<JsonWriter>) JsonWriter::endArray),
                Arguments.of("two top-level values", (Consumer<JsonWriter>) w -> w.value(1).value(2)),
                Arguments.of("a value after the document", (Consumer<JsonWriter>) w -> w.beginArray().endArray().beginObject()));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("misuses")
    void theWriterRefusesToWriteWhatWouldNotParse(String label, Consumer<JsonWriter> misuse) {
        assertThrows(IllegalStateException.class, () -> misuse.accept(new JsonWriter(new StringBuilder(), null)));
    }

    // ---- tree --json

    static Stream<Arguments> clusters() {
        Consumer<Map<String, Object>> nothingMore = tree -> {};
        return Stream.of(
                Arguments.of("bundled, on standard output",
                        new String[] {"--shape", Path.of(TestEnv.sourceDir(), "sim", "demo.json").toString()}, false,
                        nothingMore),
                Arguments.of("hostile names, to a file", new String[] {"--shape-json", HOSTILE_SHAPE}, true,
                        (Consumer<Map<String, Object>>) ConsoleJsonTest::hostileNamesComeBackExactly));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("clusters")
    void theTreeDocumentHoldsWhatTheNativeQueriesReport(String label, String[] shape, boolean toFile,
                                                        Consumer<Map<String, Object>> moreChecks) throws Exception {
        SimCluster sim = SimCluster.generate(shape);
        Path file = sim.root().resolve("tree.json");
        ConsoleProcess.Result run = toFile ? ConsoleProcess.run(sim, "tree", "--json", "--out", file.toString())
                : ConsoleProcess.run(sim, "tree", "--json");
        assertEquals(0, run.status(), run.both());
        assertFalse(run.stderr().contains("Exception") || run.stderr().contains("WARNING"), run.both());
        // The document is alone on standard output, or in its file (and nothing on standard output); the
        // library's own messages are on standard error.
        String out = new String(run.stdout(), StandardCharsets.ISO_8859_1);
        if (toFile) assertEquals("", out, run.both());
        else assertTrue(out.startsWith("{\n"), run.both());
        String doc = toFile ? Files.readString(file, StandardCharsets.ISO_8859_1) : out;
        assertTrue(doc.chars().allMatch(c -> c == '\n' || c >= 0x20 && c < 0x7f), "not printable ASCII");

        Map<String, Object> top = object(Json.parse(doc));
        sim.use();
        ClusterManager manager = new ClusterManager();
        assertEquals(1, manager.getClusterResource(1));
        WalkedTree expected = WalkedTree.walk(new Ref(1, manager.rootName, manager.rootName), false, Integer.MAX_VALUE);
        assertEquals(System.getProperty("orvadm.library"), top.get("library"));
        assertEquals(sim.root().toString(), top.get("installationRoot"));
        assertEquals((long) expected.resources(), top.get("resources"));
        assertSame(expected.root(), object(top.get("tree")), "tree");
        moreChecks.accept(object(top.get("tree")));
    }

    /** The hostile names, as the library reports them, are the document's names exactly. */
    private static void hostileNamesComeBackExactly(Map<String, Object> tree) {
        assertEquals(HOSTILE_CLUSTER, tree.get("name"));
        List<Map<String, Object>> children = objects(tree.get("children"));
        List<Object> nodes = children.stream().filter(c -> c.get("type").equals(5L)).map(c -> c.get("name")).toList();
        assertEquals(HOSTILE_NODES, nodes.subList(1, nodes.size()));
        Map<String, Object> lhost = children.stream().filter(c -> c.get("type").equals(6L)).findFirst().orElseThrow();
        assertEquals(HOSTILE_LHOST, lhost.get("name"));
        assertEquals(List.of(HOSTILE_LHOST + ".ORACLE." + HOSTILE_INSTANCE),
                objects(lhost.get("affiliates")).stream().map(a -> a.get("name")).toList());
        assertEquals(HOSTILE_NODES.get(0), objects(lhost.get("primaries")).get(1).get("name"));
        // A name holding a byte that is no UTF-8 is looked up again by the name as reported.
        Map<String, Object> stray = children.stream().filter(c -> c.get("name").equals("z\udce9y")).findFirst().orElseThrow();
        assertEquals(List.of(), stray.get("failedQueries"), stray.toString());
        assertTrue(stray.containsKey("state"), stray.toString());
    }

    @Test
    void optionsThatDoNotGoTogetherAreRefused() {
        ConsoleProcess.Result run = ConsoleProcess.run(SimCluster.generate(), "tree", "--out", "x.json");
        assertEquals(2, run.status(), run.both());
        assertEquals("tree: --out goes with --json\nusage: tree [--depth N] [--all] [--json [--out FILE]]\n", run.stderr());
        assertEquals(0, run.stdout().length);
    }

    /** The document's resource against the walk's entry, member by member, children included. */
    private static void assertSame(WalkedTree.Entry e, Map<String, Object> json, String where) {
        ORVResource r = e.visit().resource();
        String at = where + " " + e.name();
        assertEquals((long) e.type(), json.get("type"), at);
        assertInstanceOf(String.class, json.get("typeName"), at);
        assertEquals(e.name(), json.get("name"), at);
        assertEquals(e.ref().label(), json.get("label"), at);
        Integer isChild = e.visit().result(Query.IS_CHILD);
        assertEquals(isChild == null ? null : isChild == 1, json.get("confirmedChild"), at);
        assertEquals(e.repeat() ? Boolean.TRUE : null, json.get("repeat"), at);

        member(json, "state", e.answered(Query.STATE), at, v -> {
            Map<String, Object> s = object(v);
            assertEquals((long) r.stateCode, s.get("code"), at);
            assertEquals(r.stateText, s.get("text"), at);
            assertInstanceOf(String.class, s.get("name"), at);
        });
        member(json, "properties", e.answered(Query.PROPERTIES), at, v -> {
            Map<Long, Object> got = new LinkedHashMap<>();
            for (Map<String, Object> p : objects(v)) got.put((Long) p.get("id"), p.get("value"));
            Map<Long, Object> want = new LinkedHashMap<>();
            r.properties.forEach((id, value) -> want.put((long) id, value));
            assertEquals(List.copyOf(want.entrySet()), List.copyOf(got.entrySet()), at);
        });
        member(json, "namedProperties", e.answered(Query.PROPERTIES), at, v -> assertEquals(
                r.namedProperties.stream().map(List::of).toList(),
                objects(v).stream().map(p -> List.of(p.get("name"), p.get("description"), p.get("value"))).toList(), at));
        member(json, "primaries", e.answered(Query.PRIMARIES), at, v -> assertEquals(refs(r.primaries), refs(v), at));
        member(json, "currentPrimary", e.answered(Query.PRIMARIES), at, v -> assertEquals(
                r.currentPrimary == null ? null : refs(List.of(r.currentPrimary)),
                v == null ? null : refs(List.of(v)), at));
        member(json, "possiblyMastered", e.answered(Query.POSSIBLY_MASTERED), at,
                v -> assertEquals(refs(r.possMastered), refs(v), at));
        member(json, "affiliates", e.answered(Query.AFFILIATES), at, v -> assertEquals(refs(r.affiliates), refs(v), at));
        member(json, "childTypes", e.answered(Query.CHILD_TYPES), at, v -> assertEquals(
                r.childTypes.stream().map(Integer::longValue).toList(),
                objects(v).stream().map(t -> t.get("type")).toList(), at));

        List<String> failed = new ArrayList<>();
        QUERY_NAMES.forEach((q, name) -> {
            if (e.failed(q)) failed.add(name);
        });
        assertEquals(failed, json.get("failedQueries"), at);

        member(json, "children", e.answered(Query.CHILDREN), at, v -> {
            List<Map<String, Object>> got = objects(v);
            assertEquals(e.children().size(), got.size(), at);
            for (int i = 0; i < got.size(); i++) assertSame(e.children().get(i), got.get(i), at + " >");
        });
    }

    /** The member is there exactly when its query was answered, and then checked. */
    private static void member(Map<String, Object> json, String name, boolean answered, String at, Consumer<Object> check) {
        assertEquals(answered, json.containsKey(name), at + ": member " + name);
        if (answered) check.accept(json.get(name));
    }

    /** References as (type, name) pairs, from the walk's Refs or from the document's objects. */
    private static List<List<Object>> refs(Object refs) {
        assertInstanceOf(List.class, refs);
        List<List<Object>> out = new ArrayList<>();
        for (Object o : (List<?>) refs) {
            if (o instanceof Ref r) out.add(List.of((long) r.type(), r.name()));
            else out.add(List.of(object(o).get("type"), object(o).get("name")));
        }
        return out;
    }

    // ---- events --json

    @Test
    void eventsAreOneJsonObjectPerMessage() throws Exception {
        SimCluster sim = SimCluster.generate("--nodes", "3");
        sim.write("/opt/QTRXcluster/orvadm/lib/eventmap.dat",
                "QTRXcluster.vlk.vlkd\t1001\tadapter ([0-9]+)$0 on (.*)$1\n");
        Path messages = sim.root().resolve("messages.txt");
        String decoded = "Dec 22 node1 vlkd[3]: ID[QTRXcluster.vlk.vlkd.1001]: adapter 0 on node1";
        String hostile = "not \"cluster\" \\ \u00e9 \ud83d\ude00 \u001b[31m";
        Files.writeString(messages, decoded + "\n" + hostile + "\n", StandardCharsets.UTF_8);
        ConsoleProcess.Result run = ConsoleProcess.run(sim, "events", "--json", messages.toString());
        assertEquals(0, run.status(), run.both());
        List<String> lines = run.out().lines().toList();
        assertEquals(2, lines.size(), run.both());

        Map<String, Object> first = object(Json.parse(lines.get(0)));
        Map<String, Object> event = new HashMap<>();
        event.put("resourceType", "QTRXcluster.vlk.vlkd");
        event.put("messageNumber", 1001L);
        event.put("description", "adapter 0 on node1");
        event.put("resourceName", "scid0");
        event.put("currentMaster", "node1");
        event.put("misc", null);
        event.put("dataServiceType", null);
        event.put("dataServiceSpecific", null);
        assertAll(
                () -> assertEquals(1L, first.get("line")),
                () -> assertEquals(decoded, first.get("text")),
                () -> assertEquals(true, first.get("decoded")),
                () -> assertEquals(event, first.get("event")));

        Map<String, Object> second = object(Json.parse(lines.get(1)));
        assertAll(
                () -> assertEquals(2L, second.get("line")),
                () -> assertEquals(hostile, second.get("text")),
                () -> assertEquals(false, second.get("decoded")),
                () -> assertTrue(second.containsKey("event")),
                () -> assertNull(second.get("event")));
    }

    @Test
    void eventsFromTheLogDeviceCarryTheirClasses() throws Exception {
        SimCluster sim = SimCluster.generate("--nodes", "3");
        sim.write("/opt/QTRXcluster/orvadm/lib/eventmap.dat",
                "QTRXcluster.vlk.vlkd\t1001\tadapter ([0-9]+)$0 on (.*)$1\n");
        Path socket = sim.root().resolve("dev/log");
        Files.createDirectories(socket.getParent());
        ConsoleProcess.Running console = ConsoleProcess.start(sim, Map.of(), "events", "--json", "--socket", "--count", "2");
        // The console binds the socket first; logger needs it to exist.
        console.awaitFile(socket);
        SyslogTestSupport.run(List.of("logger", "-u", socket.toString(), "-p", "daemon.err", "-t", "vlkd",
                "ID[QTRXcluster.vlk.vlkd.1001]: adapter 1 on node2"), new byte[0]);
        SyslogTestSupport.sendRaw(socket, "<0>kernel \"panic\"".getBytes(StandardCharsets.US_ASCII));
        ConsoleProcess.Result run = console.finish();
        assertEquals(0, run.status(), run.both());
        List<String> lines = run.out().lines().toList();
        // The library's line naming the source is on standard error (the old flag --socket still follows it);
        // standard output holds only the JSON lines.
        assertEquals(List.of("ORV:: SyslogReaderImpl: reading the log socket " + socket), run.stderr().lines().toList(),
                run.both());
        assertEquals(2, lines.size(), run.both());

        Map<String, Object> first = object(Json.parse(lines.get(0)));
        assertEquals(1L, first.get("message"));
        assertEquals(Map.of("code", 2L, "name", "other"), first.get("facility"));
        assertEquals(Map.of("code", 2L, "name", "error"), first.get("priority"));
        assertTrue(((String) first.get("text")).endsWith(" vlkd: ID[QTRXcluster.vlk.vlkd.1001]: adapter 1 on node2"),
                lines.get(0));
        assertEquals(true, first.get("decoded"));
        Map<String, Object> event = object(first.get("event"));
        assertEquals("scid1", event.get("resourceName"));
        assertEquals("node2", event.get("currentMaster"));

        Map<String, Object> second = object(Json.parse(lines.get(1)));
        assertEquals(2L, second.get("message"));
        assertEquals(Map.of("code", 1L, "name", "kernel"), second.get("facility"));
        assertEquals(Map.of("code", 1L, "name", "emergency/alert/critical"), second.get("priority"));
        assertEquals("kernel \"panic\"", second.get("text"));
        assertEquals(false, second.get("decoded"));
        assertNull(second.get("event"));
    }

    // ---- no library

    static Stream<Arguments> subcommands() {
        return Stream.of(
                Arguments.of((Object) new String[] {"tree"}),
                Arguments.of((Object) new String[] {"tree", "--json"}),
                Arguments.of((Object) new String[] {"svg", "--out", "x.svg"}),
                Arguments.of((Object) new String[] {"events", "-"}),
                Arguments.of((Object) new String[] {"check-map", "a", "b"}),
                // The usage (no subcommand) needs no library: ConsoleConventionsTest.
                Arguments.of((Object) new String[] {"watch", "--json"}),
                Arguments.of((Object) new String[] {"metrics"}));
    }

    @ParameterizedTest
    @MethodSource("subcommands")
    void aLibraryThatCannotBeLoadedGivesAMessageNotAStackTrace(String[] args) {
        Map<String, String> missing = Map.of("orvadm.library", "/nonexistent/liborvadm.so.1");
        ConsoleProcess.Result run = ConsoleProcess.run(null, missing, args);
        assertEquals(1, run.status(), run.both());
        assertEquals(0, run.stdout().length, run.both());
        assertTrue(run.stderr().startsWith("Console: cannot load the library /nonexistent/liborvadm.so.1: "), run.both());
        assertTrue(run.stderr().contains("-Dorvadm.library"), run.both());
        assertFalse(run.stderr().contains("Exception") || run.stderr().contains("\tat "), run.both());
    }

    @Test
    void withoutThePropertyTheInstalledPathIsNamed() {
        // On a machine that is no cluster node, the library is not at its installed place.
        assumeFalse(Files.exists(Path.of("/opt/QTRXcluster/orvadm/lib/liborvadm.so.1")), "the library is installed here");
        Map<String, String> unset = new HashMap<>();
        unset.put("orvadm.library", null);
        ConsoleProcess.Result run = ConsoleProcess.run(null, unset, "tree");
        assertEquals(1, run.status(), run.both());
        assertTrue(run.stderr().startsWith(
                "Console: cannot load the library /opt/QTRXcluster/orvadm/lib/liborvadm.so.1: "), run.both());
        assertTrue(run.stderr().contains("install the library there"), run.both());
    }

    // ---- helpers

    @SuppressWarnings("unchecked")
    static Map<String, Object> object(Object o) {
        assertInstanceOf(Map.class, o);
        return (Map<String, Object>) o;
    }

    static List<Map<String, Object>> objects(Object o) {
        assertInstanceOf(List.class, o);
        List<Map<String, Object>> out = new ArrayList<>();
        for (Object e : (List<?>) o) out.add(object(e));
        return out;
    }
}
