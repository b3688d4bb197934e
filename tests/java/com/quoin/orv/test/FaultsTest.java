package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import com.quoin.orv.admin.server.orvadm.ClusterManager;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Supplier;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestInstance;
import org.junit.jupiter.api.extension.RegisterExtension;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Status commands that misbehave and configuration files that are missing,
 * empty, unreadable, cut short or replaced while queries run, walked
 * through the native methods of every provider that reads them. Each fault
 * gives the answer the provider's rules give for what it could read:
 * output printed before a command died or closed its output counts, an
 * exit status counts only where the provider looks at it, a line is read
 * up to 1023 bytes and the rest of a longer one is never a line of its
 * own, a byte that is not UTF-8 reaches Java as the lone surrogate
 * U+DC00 + byte, and no
 * query crashes, hangs beyond the fault, grows the process by the size of
 * a flood of output, or leaves a descriptor or a child process behind.
 *
 * <p>One generated cluster of three members (this machine first, then
 * node1 and node2) with the parallel database OPS, a logical host lh1 and
 * the default fake commands; every case puts its fault in place and the
 * files it touched are put back afterwards. In names and answers "@L"
 * stands for this machine's node name.
 *
 * <p>Unreadable files: the tests run as root, for whom permissions do not
 * stop a read, so an unreadable file is a directory in its place (it opens
 * and every read fails) or a symbolic link to itself (the open fails).
 */
@TestInstance(TestInstance.Lifecycle.PER_CLASS)
class FaultsTest {
    static final int CLUSTER = 1, PARALLEL = 4, NODE = 5, LHOST = 6, TRANSPORT = 7, CVM = 8;
    static final int GROUP = 11, PRIVATE = 12, ENDPOINT = 14, REPLICA = 15, ADAPTER = 16;

    static final String CONF = "/etc/opt/QTRXcluster/conf/";
    static final String NAME_FILE = CONF + "default_clustername";
    static final String CDB = CONF + "simcluster.cdb";
    static final String CCD = CONF + "ccd.database";
    static final String VLK = "/etc/vlk.config";
    static final String AFGCONFIG = "/etc/afgconfig";
    static final String MAP = "/opt/QTRXcluster/orvadm/lib/eventmap.dat";

    // A flood of output: 50 MB, far more than any query may hold.
    static final int FLOOD = 50 << 20;
    // What a query may add to the peak size of the process: a fraction of
    // the flood, room for the JVM's own churn.
    static final long PEAK_GROWTH_KB = 40 << 10;

    static final String VLKD = "QTRXcluster.vlk.vlkd";
    static final String PORT_MESSAGE = "ID[" + VLKD + ".1051]: 1 m";
    static final String NO_PORT = "ORV::SyslogDecoderImpl:no matching port found\n";
    static final String WORDS = "([^ ]*)$0 ([^ ]*)$1";
    static final String EVENT_MAP = "# event map of the fault suite\n"
            + "plain\t1\t" + WORDS + "\n"
            + VLKD + "\t1051\t" + WORDS + "\n";

    static final List<String> FAILED = NetSim.FAILED;
    static final List<String> NOTHING = NetSim.NOTHING;
    static final List<String> MEMBER = List.of("=1", "setState(1|node is a cluster member)");
    static final List<String> NOT_MEMBER = List.of("=1", "setState(2|node is not a cluster member)");

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape("{\"pdbapps\": 1}", "--nodes", "3", "--lhost", "lh1");

    int descriptorsBefore;
    // Root-relative paths touched by a case, with their content before it
    // (null: there was no file).
    final Map<String, byte[]> touched = new LinkedHashMap<>();

    @BeforeAll
    void writeEventMap() {
        sim.cluster.write(MAP, EVENT_MAP);
    }

    @BeforeEach
    void noteDescriptors() {
        descriptorsBefore = libraryDescriptors();
    }

    @AfterEach
    void putBack() throws IOException {
        for (Map.Entry<String, byte[]> e : touched.entrySet()) {
            Path p = file(e.getKey());
            removeAny(p);
            if (e.getValue() != null) Files.write(p, e.getValue());
        }
        touched.clear();
        assertEquals(0, TestEnv.childProcesses(), "child processes left behind");
        int after = libraryDescriptors();
        assertTrue(after <= descriptorsBefore, "open descriptors: " + descriptorsBefore + " before, " + after + " after");
    }

    /**
     * The descriptors of this process that the library could have left open:
     * files under the root and pipes (the JVM opens and closes others of its
     * own at any time).
     */
    int libraryDescriptors() {
        String root = sim.cluster.root().toString();
        int n = 0;
        try (Stream<Path> fds = Files.list(Path.of("/proc/self/fd"))) {
            for (Path fd : fds.toList()) {
                try {
                    String target = Files.readSymbolicLink(fd).toString();
                    if (target.startsWith(root) || target.startsWith("pipe:")) n++;
                } catch (IOException e) {
                    // closed meanwhile (the listing's own descriptor among them)
                }
            }
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
        return n;
    }

    // ---- Files of the root ---------------------------------------------

    Path file(String fixed) {
        return sim.cluster.root().resolve(fixed.substring(1));
    }

    /** Notes the file's content before the first change of a case. */
    void touch(String fixed) {
        if (touched.containsKey(fixed)) return;
        Path p = file(fixed);
        try {
            touched.put(fixed, Files.isRegularFile(p, LinkOption.NOFOLLOW_LINKS) ? Files.readAllBytes(p) : null);
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    void put(String fixed, String content) {
        touch(fixed);
        try {
            Path p = file(fixed);
            removeAny(p);
            Files.createDirectories(p.getParent());
            Files.writeString(p, content, StandardCharsets.ISO_8859_1);
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    String content(String fixed) {
        return sim.cluster.read(fixed);
    }

    static void removeAny(Path p) throws IOException {
        if (Files.isDirectory(p, LinkOption.NOFOLLOW_LINKS)) {
            try (Stream<Path> s = Files.walk(p)) {
                for (Path q : s.sorted(Comparator.reverseOrder()).toList()) Files.delete(q);
            }
        } else {
            Files.deleteIfExists(p);
        }
    }

    String here(String text) {
        return text.replace("@L", sim.local);
    }

    List<String> here(List<String> answer) {
        return answer.stream().map(this::here).toList();
    }

    // ---- Queries ---------------------------------------------------------

    /** A query of the suite: its text for the report, and its answer. */
    record Query(String text, Supplier<List<String>> ask) {
        @Override
        public String toString() { return text; }
    }

    Query state(int type, String name) {
        return new Query("state " + type + " " + name, () -> NetSim.state(type, here(name)));
    }

    Query props(int type, String name) {
        return new Query("props " + type + " " + name, () -> NetSim.props(type, here(name)));
    }

    Query children(int type, String name) {
        return new Query("children " + type + " " + name, () -> NetSim.children(type, here(name)));
    }

    Query primaries(int type, String name) {
        return new Query("primaries " + type + " " + name, () -> NetSim.relations(type, here(name)).get(0));
    }

    Query possMastered(int type, String name) {
        return new Query("poss-mastered " + type + " " + name, () -> NetSim.relations(type, here(name)).get(1));
    }

    /** The port message decoded against the suite's map: result, setters, printed text. */
    Query decodePort() {
        return new Query("decode " + PORT_MESSAGE, () -> decode(PORT_MESSAGE));
    }

    static List<String> decode(String text) {
        SyslogManager manager = new SyslogManager();
        SyslogEvent event = new SyslogEvent();
        int[] rc = new int[2];
        manager.freeSyslogRE();
        String printed = TestEnv.captureStdout(() -> {
            rc[0] = manager.initSyslogRE();
            rc[1] = manager.decodeSyslog(text, event);
        });
        manager.freeSyslogRE();
        List<String> out = new ArrayList<>(List.of("init=" + rc[0], "=" + rc[1]));
        out.addAll(event.calls());
        if (!printed.isEmpty()) out.add("printed:" + printed);
        return out;
    }

    /** The map loaded, then a plain message and the port message decoded. */
    Query loadMap() {
        return new Query("load the map", () -> {
            SyslogManager manager = new SyslogManager();
            int[] rc = new int[3];
            manager.freeSyslogRE();
            String printed = TestEnv.captureStdout(() -> {
                rc[0] = manager.initSyslogRE();
                rc[1] = manager.decodeSyslog("ID[plain.1]: r m", new SyslogEvent());
                rc[2] = manager.decodeSyslog(PORT_MESSAGE, new SyslogEvent());
            });
            manager.freeSyslogRE();
            List<String> out = new ArrayList<>(List.of("init=" + rc[0], "plain=" + rc[1], "port=" + rc[2]));
            if (!printed.isEmpty()) out.add("printed:" + printed);
            return out;
        });
    }

    static final List<String> PORT_DECODED = List.of("init=0", "=0", "setSyslogResourceType(" + VLKD + ")",
            "setSyslogMessageNum(1051)", "setDescription(1 m)", "setResourceName(1.0)", "setCurrentMaster(m)");
    static final List<String> PORT_NOT_FOUND = List.of("init=0", "=-1", "printed:" + NO_PORT);

    /** Asks the query with the process's peak size reset first; the query may not grow it by a flood. */
    List<String> askBounded(Query q) {
        resetPeak();
        long before = peakKb();
        List<String> answer = q.ask().get();
        long growth = peakKb() - before;
        assertTrue(growth < PEAK_GROWTH_KB, q + " grew the process by " + growth + " kB");
        return answer;
    }

    static void resetPeak() {
        try {
            Files.writeString(Path.of("/proc/self/clear_refs"), "5");
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    static long peakKb() {
        try {
            for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
                if (line.startsWith("VmHWM:")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
        throw new IllegalStateException("no VmHWM");
    }

    // ---- Status commands that misbehave ----------------------------------

    /**
     * A fault of one fake command run on a node: the JSON of its .fault file
     * (null: none), the output it keeps instead of the generated one (null:
     * the generated one; "{kept}" in it stands for the generated one), and
     * the seconds it sleeps before it prints anything (null: none).
     */
    record Fault(String node, String run, String json, String out, String hang) {
        @Override
        public String toString() { return run + " on " + node + (json != null ? " " + json : ""); }
    }

    static Fault fault(String node, String run, String json) { return new Fault(node, run, json, null, null); }

    static Fault fault(String node, String run, String json, String out) { return new Fault(node, run, json, out, null); }

    static Fault late(String node, String run, String seconds) { return new Fault(node, run, null, null, seconds); }

    static String flood(String where, String text) {
        return "\"" + where + "\": {\"text\": \"" + text + "\", \"bytes\": " + FLOOD + "}";
    }

    /** The file key of a run, as the fake commands name it: "afgstat -l" is afgstat-l. */
    static String runKey(String run) {
        String[] words = run.split(" ");
        StringBuilder key = new StringBuilder(words[0]);
        for (int i = 1; i < words.length; i++) key.append('-').append(words[i].replaceFirst("^-+", ""));
        return key.toString();
    }

    void apply(Fault f) {
        String base = "/sim/nodes/" + here(f.node()) + "/" + runKey(here(f.run()));
        if (f.out() != null) {
            String kept = content(base + ".out");
            put(base + ".out", f.out().replace("{kept}", kept));
        }
        if (f.json() != null) put(base + ".fault", f.json());
        if (f.hang() != null) put(base + ".hang", f.hang() + "\n");
    }

    static final String MEMBVIEW_OUT = "membership: 0 1 2\ninterconnect0: up\ninterconnect1: up\n";
    static final String GARBAGE = "\u0000\u00ff\u00fe\r\u0007\u0000\n\u0001\u0080\u00c3(\n";
    static final String REPORT = "afgstat -sh node1 -c nafo0";

    Stream<Arguments> commandFaults() {
        Query node1 = state(NODE, "node1");
        Query node2 = state(NODE, "node2");
        Query interconnect = state(PRIVATE, "@L.scid0");
        Query groups = children(NODE, "@L");
        Query groupState = state(GROUP, "node1.nafo0");
        Query active = props(GROUP, "node1.nafo0");
        Query adapter = state(ADAPTER, "node1.nafo0.hme0");
        Query replica = state(REPLICA, "node1.OPS");
        Query port = state(ENDPOINT, "0.0");
        Query portHost = props(ENDPOINT, "0.0");
        Query cluster = children(CLUSTER, "simcluster");

        List<String> up = List.of("=1", "setState(1|up)");
        List<String> localChildren = List.of("=1", "createChildResource(11|@L.nafo0|nafo0)",
                "createChildResource(12|@L.scid0|scid0)", "createChildResource(12|@L.scid1|scid1)");
        List<String> ok = List.of("=1", "setState(1|OK)");
        List<String> hme0 = List.of("=1", "setProperty(14|hme0)");
        List<String> activeAdapter = List.of("=1", "setState(1|active)");
        List<String> dbUp = List.of("=1", "setState(1|Up)");
        List<String> unknownReplica = List.of("=1", "setState(6|)");
        List<String> portUp = List.of("=1", "setState(1|SCI port operational)");
        List<String> portUnknown = List.of("=1", "setState(6|SCI port status unknown)");
        List<String> switches = List.of("=1", "createChildResource(4|OPS|OPS)", "createChildResource(7|0|0)",
                "createChildResource(7|1|1)", "createChildResource(6|lh1|lh1)", "createChildResource(5|@L|@L)",
                "createChildResource(5|node1|node1)", "createChildResource(5|node2|node2)");
        List<String> noSwitches = List.of("=1", "createChildResource(4|OPS|OPS)",
                "createChildResource(6|lh1|lh1)", "createChildResource(5|@L|@L)",
                "createChildResource(5|node1|node1)", "createChildResource(5|node2|node2)");
        String x1023 = "x".repeat(1023);

        Fault killed = fault("@L", "membview", "{\"signal\": \"KILL\"}");
        Fault crashedSilent = fault("@L", "membview", "{\"signal\": \"SEGV\"}", "");
        Fault closedEarly = fault("@L", "membview", "{\"close\": true, \"linger\": 0.3}");
        Fault slow = late("@L", "membview", "0.5");
        Fault binary = fault("@L", "membview", null,
                GARBAGE + "\u0001membership: 2\nmembership: 0 1 2\ninterconnect0: \u00ffdown\u0007\n");
        Fault binaryIds = fault("@L", "membview", null, "membership: 0 2\u00ff 1\n");
        Fault floodThenList = fault("@L", "membview", "{" + flood("before", "x") + "}", "\n" + MEMBVIEW_OUT);
        Fault listInTail = fault("@L", "membview", "{" + flood("before", "x") + "}", MEMBVIEW_OUT);

        Fault groupsKilled = fault("@L", "afgstat -l", "{\"signal\": \"KILL\"}");
        Fault groupsClosed = fault("@L", "afgstat -l", "{\"close\": true, \"linger\": 0.3}");
        Fault groupsBinary = fault("@L", "afgstat -l", null,
                "bkggrp  adapters\n\u00ff\u00fegrp a\n\u0001\u0002\tb\nnafo0 hme0\n");
        Fault groupsNul = fault("@L", "afgstat -l", null, "\u0000grp a\nnafo0 hme0\n");
        Fault groupsFlood = fault("@L", "afgstat -l", "{" + flood("before", "g\\n") + "}");
        Fault headerFlood = fault("@L", "afgstat -l", "{" + flood("before", "bkggrp ") + "}", "\nnafo0 hme0\n");

        Fault reportKilled = fault("@L", REPORT, "{\"signal\": \"KILL\"}");
        Fault reportClosed = fault("@L", REPORT, "{\"close\": true, \"linger\": 0.3}", "OK\n");
        Fault reportBinary = fault("@L", REPORT, null, "\u00ffOK\nx\u0000y\u00fe\nhme0\n");
        Fault reportFloodLine3 = fault("@L", REPORT, "{" + flood("after", "x") + "}", "OK\nline 2\n");
        Fault reportFloodLine1 = fault("@L", REPORT, "{" + flood("before", "x") + "}", "\nline 2\nhme0\n");

        Fault checkKilled = fault("node1", "pgauge1 -e", "{\"signal\": \"KILL\"}");
        Fault checkCrashed = fault("node1", "pgauge1 -e", "{\"signal\": \"SEGV\"}", "");
        Fault checkClosed = fault("node1", "pgauge1 -e", "{\"close\": true, \"linger\": 0.3}");
        Fault checkBinary = fault("node1", "pgauge1 -e", null, GARBAGE + "\u00ffdb: down\u00fe\ndb: up\n");
        Fault checkFlood = fault("node1", "pgauge1 -e", "{" + flood("before", "x") + "}", "\ndb: up\n");
        Fault checkInTail = fault("node1", "pgauge1 -e", "{" + flood("before", "x") + "}", "db: up\n");

        Fault scanKilled = fault("@L", "linkscan", "{\"signal\": \"KILL\"}");
        Fault scanBinary = fault("@L", "linkscan", null, GARBAGE + "{kept}" + GARBAGE);
        Fault scanFlood = fault("@L", "linkscan", "{" + flood("before", "x") + "}", "\n{kept}");
        Fault scanGarbageOnly = fault("@L", "linkscan", "{\"signal\": \"TERM\"}", GARBAGE);

        Fault longKilled = fault("@L", "linkscan -l", "{\"signal\": \"KILL\"}");
        Fault longCrashed = fault("@L", "linkscan -l", "{\"signal\": \"SEGV\"}", "");
        Fault longFlood = fault("@L", "linkscan -l", "{" + flood("before", "x") + "}", "\n{kept}");
        Fault longBinary = fault("@L", "linkscan -l", null, GARBAGE + "{kept}");

        return Stream.of(
                // The node status command: what it printed before it died or
                // closed its output counts; without a membership line no
                // node is a member.
                Arguments.of("membview killed after its output", killed, node1, MEMBER),
                Arguments.of("membview killed after its output", killed, interconnect, up),
                Arguments.of("membview crashing before any output", crashedSilent, node1, NOT_MEMBER),
                Arguments.of("membview crashing before any output", crashedSilent, interconnect,
                        List.of("=1", "setState(6|Unknown)")),
                Arguments.of("membview closing its output early", closedEarly, node1, MEMBER),
                Arguments.of("membview closing its output early", closedEarly, interconnect, up),
                Arguments.of("membview answering late", slow, node1, MEMBER),
                Arguments.of("membview printing binary lines", binary, node1, MEMBER),
                Arguments.of("membview printing binary lines", binary, interconnect, List.of("=1", "setState(2|down)")),
                Arguments.of("membview ids ending in a binary byte", binaryIds, node2, MEMBER),
                Arguments.of("membview ids ending in a binary byte", binaryIds, node1, NOT_MEMBER),
                Arguments.of("membview flooding a line, then the list", floodThenList, node1, MEMBER),
                Arguments.of("membview flooding a line that ends in the list", listInTail, node1, NOT_MEMBER),
                // The adapter monitor's list: its exit status plays no part;
                // a list that outgrows the group list is refused.
                Arguments.of("afgstat -l killed after its output", groupsKilled, groups, localChildren),
                Arguments.of("afgstat -l closing its output early", groupsClosed, groups, localChildren),
                Arguments.of("afgstat -l printing binary group names", groupsBinary, groups, List.of("=1",
                        "createChildResource(11|@L.\udcff\udcfegrp|\udcff\udcfegrp)",
                        "createChildResource(11|@L.\u0001\u0002|\u0001\u0002)", "createChildResource(11|@L.nafo0|nafo0)",
                        "createChildResource(12|@L.scid0|scid0)", "createChildResource(12|@L.scid1|scid1)")),
                Arguments.of("afgstat -l printing a group name that begins with NUL", groupsNul, groups, localChildren),
                Arguments.of("afgstat -l flooding group lines", groupsFlood, groups, FAILED),
                Arguments.of("afgstat -l flooding a header line", headerFlood, groups, localChildren),
                // The group report: its exit status fails the state and the
                // adapter, not the active adapter.
                Arguments.of("group report killed after its output", reportKilled, groupState, FAILED),
                Arguments.of("group report killed after its output", reportKilled, active, hme0),
                Arguments.of("group report killed after its output", reportKilled, adapter, FAILED),
                Arguments.of("group report closing after line 1", reportClosed, groupState, ok),
                Arguments.of("group report closing after line 1", reportClosed, active, FAILED),
                Arguments.of("group report closing after line 1", reportClosed, adapter, FAILED),
                Arguments.of("group report of binary lines", reportBinary, groupState,
                        List.of("=1", "setState(6|NOT MONITORING)")),
                Arguments.of("group report of binary lines", reportBinary, active, hme0),
                Arguments.of("group report of binary lines", reportBinary, adapter, activeAdapter),
                Arguments.of("group report flooding line 3", reportFloodLine3, groupState, ok),
                Arguments.of("group report flooding line 3", reportFloodLine3, active,
                        List.of("=1", "setProperty(14|" + x1023 + ")")),
                Arguments.of("group report flooding line 3", reportFloodLine3, adapter,
                        List.of("=1", "setState(6|Unknown)")),
                Arguments.of("group report flooding line 1", reportFloodLine1, groupState,
                        List.of("=1", "setState(6|NOT MONITORING)")),
                Arguments.of("group report flooding line 1", reportFloodLine1, active, hme0),
                // The parallel database check on node1, through the remote
                // shell: the first deciding line decides.
                Arguments.of("check killed after its output", checkKilled, replica, dbUp),
                Arguments.of("check crashing before any output", checkCrashed, replica, unknownReplica),
                Arguments.of("check closing its output early", checkClosed, replica, dbUp),
                Arguments.of("check printing binary lines", checkBinary, replica, List.of("=1", "setState(2|Down)")),
                Arguments.of("check flooding a line, then up", checkFlood, replica, dbUp),
                Arguments.of("check flooding a line that ends in up", checkInTail, replica, unknownReplica),
                // The SCI agent's plain report: switches and port names.
                Arguments.of("linkscan killed after its output", scanKilled, cluster, switches),
                Arguments.of("linkscan killed after its output", scanKilled, decodePort(), PORT_DECODED),
                Arguments.of("linkscan wrapped in binary lines", scanBinary, cluster, switches),
                Arguments.of("linkscan wrapped in binary lines", scanBinary, decodePort(), PORT_DECODED),
                Arguments.of("linkscan flooding a line first", scanFlood, cluster, switches),
                Arguments.of("linkscan flooding a line first", scanFlood, decodePort(), PORT_DECODED),
                Arguments.of("linkscan printing garbage and dying", scanGarbageOnly, cluster, noSwitches),
                Arguments.of("linkscan printing garbage and dying", scanGarbageOnly, decodePort(), PORT_NOT_FOUND),
                // Its long report: the link states of this node's ports.
                Arguments.of("linkscan -l killed after its output", longKilled, port, portUp),
                Arguments.of("linkscan -l crashing before any output", longCrashed, port, portUnknown),
                Arguments.of("linkscan -l crashing before any output", longCrashed, portHost,
                        List.of("=1", "setProperty(6|@L)")),
                Arguments.of("linkscan -l flooding a line first", longFlood, port, portUp),
                Arguments.of("linkscan -l after binary lines", longBinary, port, portUp));
    }

    @ParameterizedTest(name = "{0}: {2}")
    @MethodSource("commandFaults")
    void aMisbehavingCommandGivesTheAnswerOfWhatItPrinted(String label, Fault f, Query q, List<String> expected) {
        apply(f);
        assertEquals(here(expected), askBounded(q));
    }

    // ---- Configuration files that are missing, empty, unreadable or cut ----

    enum Damage { MISSING, EMPTY, DIRECTORY, LINK_LOOP, CUT }

    /** The file's damage; CUT keeps the text up to the end of the first `at`, less `less` characters. */
    record FileFault(String path, Damage damage, String at, int less) {
        @Override
        public String toString() {
            return path + " " + damage.name().toLowerCase() + (damage == Damage.CUT ? " in '" + at + "'" : "");
        }
    }

    static FileFault damaged(String path, Damage d) { return new FileFault(path, d, null, 0); }

    static FileFault cut(String path, String at, int less) { return new FileFault(path, Damage.CUT, at, less); }

    void apply(FileFault f) {
        String fixed = f.path();
        Path p = file(fixed);
        touch(fixed);
        try {
            switch (f.damage()) {
                case MISSING -> removeAny(p);
                case EMPTY -> put(fixed, "");
                case DIRECTORY -> {
                    removeAny(p);
                    Files.createDirectories(p.resolve("inside"));
                }
                case LINK_LOOP -> {
                    removeAny(p);
                    Files.createSymbolicLink(p, p.getFileName());
                }
                case CUT -> {
                    String text = content(fixed);
                    String at = here(f.at());
                    int end = text.indexOf(at);
                    assertTrue(end >= 0, "no '" + at + "' in " + fixed);
                    put(fixed, text.substring(0, end + at.length() - f.less()));
                }
            }
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    Stream<Arguments> fileFaults() {
        Query clusterProps = props(CLUSTER, "simcluster");
        Query clusterChildren = children(CLUSTER, "simcluster");
        Query node1 = state(NODE, "node1");
        Query self = state(NODE, "@L");
        Query hahost = props(NODE, "node1");
        Query mastered = possMastered(NODE, "@L");
        Query masteredByNode1 = possMastered(NODE, "node1");
        Query cvm = children(CVM, "CVM");
        Query replicas = children(PARALLEL, "OPS");
        Query lhState = state(LHOST, "lh1");
        Query lhProps = props(LHOST, "lh1");
        Query lhPrimaries = primaries(LHOST, "lh1");
        Query adapters = children(GROUP, "@L.nafo0");
        Query privateAddress = props(PRIVATE, "@L.scid0");
        Query port = state(ENDPOINT, "0.0");
        Query ports0 = children(TRANSPORT, "0");
        Query ports1 = children(TRANSPORT, "1");
        Query map = loadMap();

        List<String> props = List.of("=1", "setProperty(3|SCI)", "setProperty(1|TKM)");
        List<String> propsOfNothing = List.of("=1", "setProperty(3|)", "setProperty(1|TKM)");
        List<String> portUnknown = List.of("=1", "setState(6|SCI port status unknown)");
        List<String> lhUp = List.of("=1", "setState(1|Up)");
        List<String> lh1 = List.of("=1", "addPossMastered(6|lh1)");
        List<String> withoutHosts = List.of("=1", "createChildResource(4|OPS|OPS)", "createChildResource(7|0|0)",
                "createChildResource(7|1|1)", "createChildResource(5|@L|@L)", "createChildResource(5|node1|node1)",
                "createChildResource(5|node2|node2)");
        List<String> mapLoaded = List.of("init=0", "plain=0", "port=0");

        List<Arguments> out = new ArrayList<>();
        // The cluster name file and the cluster configuration file: without
        // them every query that needs the configuration fails, and those
        // that do not are untouched.
        for (FileFault f : List.of(damaged(NAME_FILE, Damage.MISSING), damaged(NAME_FILE, Damage.EMPTY),
                damaged(NAME_FILE, Damage.DIRECTORY), damaged(NAME_FILE, Damage.LINK_LOOP), cut(NAME_FILE, "simclus", 0),
                damaged(CDB, Damage.MISSING), damaged(CDB, Damage.LINK_LOOP))) {
            out.add(Arguments.of(f, clusterProps, FAILED));
            out.add(Arguments.of(f, clusterChildren, FAILED));
            out.add(Arguments.of(f, node1, FAILED));
            out.add(Arguments.of(f, cvm, FAILED));
            out.add(Arguments.of(f, replicas, FAILED));
            out.add(Arguments.of(f, adapters, FAILED));
            out.add(Arguments.of(f, port, portUnknown));
            out.add(Arguments.of(f, lhState, lhUp));
        }
        // A name without its line end is the name.
        out.add(Arguments.of(cut(NAME_FILE, "simcluster\n", 1), clusterProps, props));
        // A configuration file that opens but holds nothing: no keys.
        for (FileFault f : List.of(damaged(CDB, Damage.EMPTY), damaged(CDB, Damage.DIRECTORY))) {
            out.add(Arguments.of(f, clusterProps, propsOfNothing));
            out.add(Arguments.of(f, clusterChildren, FAILED));
            out.add(Arguments.of(f, node1, FAILED));
            out.add(Arguments.of(f, hahost, FAILED));
            out.add(Arguments.of(f, cvm, FAILED));
            out.add(Arguments.of(f, replicas, FAILED));
            out.add(Arguments.of(f, privateAddress, FAILED));
            out.add(Arguments.of(f, port, portUnknown));
            out.add(Arguments.of(f, mastered, lh1));
        }
        // Cut inside the key of node 1's host name: lookups that pass the
        // line meet a line without a colon, those before it do not.
        FileFault cdbCut = cut(CDB, "cluster.node.1.hostname", 3);
        out.add(Arguments.of(cdbCut, clusterProps, props));
        out.add(Arguments.of(cdbCut, self, MEMBER));
        out.add(Arguments.of(cdbCut, node1, FAILED));
        out.add(Arguments.of(cdbCut, privateAddress, FAILED));
        out.add(Arguments.of(cdbCut, cvm, List.of("=1", "createChildResource(10|@L.CVM|CVM on @L)")));
        out.add(Arguments.of(cdbCut, replicas, List.of("=1", "createChildResource(15|@L.OPS|OPS on @L)")));
        out.add(Arguments.of(cdbCut, clusterChildren, List.of("=1", "createChildResource(4|OPS|OPS)",
                "createChildResource(7|0|0)", "createChildResource(7|1|1)", "createChildResource(6|lh1|lh1)",
                "createChildResource(5|@L|@L)")));
        // Cut inside node 1's HA host address: the shorter value.
        out.add(Arguments.of(cut(CDB, "node1-priv", 3), hahost, List.of("=1", "setProperty(37|node1-p)")));

        // The configuration database.
        for (FileFault f : List.of(damaged(CCD, Damage.MISSING), damaged(CCD, Damage.LINK_LOOP))) {
            out.add(Arguments.of(f, lhState, FAILED));
            out.add(Arguments.of(f, lhProps, FAILED));
            out.add(Arguments.of(f, lhPrimaries, FAILED));
            out.add(Arguments.of(f, mastered, FAILED));
            out.add(Arguments.of(f, clusterChildren, FAILED));
            out.add(Arguments.of(f, clusterProps, props));
        }
        for (FileFault f : List.of(damaged(CCD, Damage.EMPTY), damaged(CCD, Damage.DIRECTORY))) {
            out.add(Arguments.of(f, lhState, FAILED));
            out.add(Arguments.of(f, lhProps, FAILED));
            out.add(Arguments.of(f, mastered, NOTHING));
            out.add(Arguments.of(f, clusterChildren, withoutHosts));
        }
        // Cut inside the key of the maintenance row: the logical host is
        // still listed, its state is not found.
        FileFault mstateCut = cut(CCD, "LOGHOST_MSTATE", 3);
        out.add(Arguments.of(mstateCut, lhState, FAILED));
        out.add(Arguments.of(mstateCut, mastered, lh1));
        out.add(Arguments.of(mstateCut, clusterChildren, List.of("=1", "createChildResource(4|OPS|OPS)",
                "createChildResource(7|0|0)", "createChildResource(7|1|1)", "createChildResource(6|lh1|lh1)",
                "createChildResource(5|@L|@L)", "createChildResource(5|node1|node1)",
                "createChildResource(5|node2|node2)")));
        // Cut inside the node list of the logical host: the fields there are.
        FileFault listCut = cut(CCD, "LOGHOST:lh1:@L,node1", 4);
        out.add(Arguments.of(listCut, lhProps, FAILED));
        out.add(Arguments.of(listCut, lhPrimaries, List.of("=1", "addPrimary(5|@L)", "addPrimary(5|n)")));
        out.add(Arguments.of(listCut, mastered, lh1));
        out.add(Arguments.of(listCut, masteredByNode1, NOTHING));

        // The SCI agent's configuration file: without it a switch has no ports.
        for (Damage d : List.of(Damage.MISSING, Damage.EMPTY, Damage.DIRECTORY, Damage.LINK_LOOP)) {
            out.add(Arguments.of(damaged(VLK, d), ports0, NOTHING));
        }
        FileFault vlkCut = cut(VLK, "port node2 sci0 id 2 0 2", 2);
        out.add(Arguments.of(vlkCut, ports0, List.of("=1", "createChildResource(14|0.0|0)",
                "createChildResource(14|0.1|1)")));
        out.add(Arguments.of(vlkCut, ports1, NOTHING));

        // The adapter monitor's configuration file, read through the remote shell.
        for (Damage d : List.of(Damage.MISSING, Damage.EMPTY, Damage.DIRECTORY, Damage.LINK_LOOP)) {
            out.add(Arguments.of(damaged(AFGCONFIG, d), adapters, NOTHING));
        }
        out.add(Arguments.of(cut(AFGCONFIG, "nafo0 hme0 qfe0", 2), adapters, List.of("=1",
                "createChildResource(16|@L.nafo0.hme0|hme0)", "createChildResource(16|@L.nafo0.qf|qf)")));

        // The event map: a file that cannot be read is -1 and loads
        // nothing; a pattern cut short does not compile and takes its slot.
        for (Damage d : List.of(Damage.MISSING, Damage.DIRECTORY, Damage.LINK_LOOP)) {
            out.add(Arguments.of(damaged(MAP, d), map, List.of("init=-1", "plain=-1", "port=-1")));
        }
        out.add(Arguments.of(damaged(MAP, Damage.EMPTY), map, List.of("init=0", "plain=-1", "port=-1")));
        out.add(Arguments.of(cut(MAP, VLKD + "\t1051\t([^ ]*)$0 ([^", 0), map, List.of("init=0", "plain=0", "port=-1",
                "printed:ORV:: SyslogDecoderImpl: incorrect RE: Type = " + VLKD + ".1051, RE = ([^ ]*)$0 ([^\n")));
        out.add(Arguments.of(cut(MAP, VLKD + "\t1051\t" + WORDS + "\n", 1), map, mapLoaded));
        return out.stream();
    }

    @ParameterizedTest(name = "{0}: {1}")
    @MethodSource("fileFaults")
    void aDamagedFileGivesTheAnswerOfWhatCanBeRead(FileFault f, Query q, List<String> expected) {
        apply(f);
        assertEquals(here(expected), askBounded(q));
    }

    // ---- Files replaced while queries run ----------------------------------

    enum Replace { RENAME, AWAY_AND_BACK, IN_PLACE }

    /**
     * Rewrites a file in a loop on a thread of its own until stopped:
     * RENAME moves a new copy over it, one of two texts that mean the same
     * in turn; AWAY_AND_BACK renames it away and back; IN_PLACE truncates
     * it and writes the same text again a few bytes at a time.
     */
    final class Rewriter implements AutoCloseable {
        final AtomicBoolean stop = new AtomicBoolean();
        final AtomicInteger rounds = new AtomicInteger();
        final CountDownLatch started = new CountDownLatch(1);
        final Thread thread;
        volatile Throwable failure;

        Rewriter(String fixed, Replace how, String a, String b) {
            touch(fixed);
            Path p = file(fixed);
            Path tmp = p.resolveSibling(p.getFileName() + ".new");
            Path away = p.resolveSibling(p.getFileName() + ".away");
            byte[][] texts = {a.getBytes(StandardCharsets.ISO_8859_1), b.getBytes(StandardCharsets.ISO_8859_1)};
            thread = new Thread(() -> {
                try {
                    started.countDown();
                    for (int i = 0; !stop.get(); i++) {
                        switch (how) {
                            case RENAME -> {
                                Files.write(tmp, texts[i % 2]);
                                Files.move(tmp, p, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
                            }
                            case AWAY_AND_BACK -> {
                                Files.move(p, away, StandardCopyOption.ATOMIC_MOVE);
                                Files.move(away, p, StandardCopyOption.ATOMIC_MOVE);
                            }
                            case IN_PLACE -> {
                                try (FileChannel ch = FileChannel.open(p, StandardOpenOption.WRITE,
                                        StandardOpenOption.TRUNCATE_EXISTING)) {
                                    for (int k = 0; k < texts[0].length; k += 7) {
                                        ch.write(ByteBuffer.wrap(texts[0], k, Math.min(7, texts[0].length - k)));
                                    }
                                }
                            }
                        }
                        rounds.incrementAndGet();
                    }
                } catch (Throwable t) {
                    failure = t;
                }
            }, "rewriter of " + fixed);
            thread.setDaemon(true);
            thread.start();
            try {
                started.await();
            } catch (InterruptedException e) {
                throw new IllegalStateException(e);
            }
        }

        @Override
        public void close() {
            stop.set(true);
            try {
                thread.join();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                throw new IllegalStateException("interrupted while the rewriter stopped", e);
            }
            assertEquals(null, failure, "the rewriter failed");
            assertTrue(rounds.get() > 0, "the file was rewritten while the queries ran");
        }
    }

    /** A text that means the same as the configuration text: comments, blank lines, other blanks, lines reversed. */
    static String sameMeaning(String text) {
        List<String> lines = new ArrayList<>(List.of(text.split("\n")));
        java.util.Collections.reverse(lines);
        StringBuilder b = new StringBuilder("# rewritten\n\n");
        for (String l : lines) {
            if (l.startsWith("#")) continue;
            int colon = l.indexOf(':');
            b.append("  ").append(l, 0, colon).append(" :\t").append(l.substring(colon + 1).strip()).append(" \n\n");
        }
        return b.toString();
    }

    static final int ROUNDS = 150;

    /** Asks every query ROUNDS times while the rewriter runs; every answer must be one of those allowed. */
    void askWhileRewritten(Rewriter r, Map<Query, Set<List<String>>> allowed) throws InterruptedException {
        askWhileRewritten(r, allowed, ROUNDS);
    }

    void askWhileRewritten(Rewriter r, Map<Query, Set<List<String>>> allowed, int rounds) throws InterruptedException {
        try (r) {
            for (int i = 0; i < rounds; i++) {
                for (Map.Entry<Query, Set<List<String>>> e : allowed.entrySet()) {
                    List<String> got = e.getKey().ask().get();
                    assertTrue(e.getValue().contains(got), e.getKey() + " answered " + got + ", allowed " + e.getValue());
                }
            }
        }
    }

    Map<Query, Set<List<String>>> answersNow(Query... queries) {
        Map<Query, Set<List<String>>> out = new LinkedHashMap<>();
        for (Query q : queries) out.put(q, new LinkedHashSet<>(List.of(q.ask().get())));
        return out;
    }

    @Test
    void theClusterConfigurationReplacedByRenameGivesTheSameAnswers() throws InterruptedException {
        Map<Query, Set<List<String>>> allowed = answersNow(children(CVM, "CVM"), props(CLUSTER, "simcluster"),
                props(NODE, "node2"), props(PRIVATE, "node2.scid1"), children(PARALLEL, "OPS"));
        String text = content(CDB);
        assertEquals(allowed, answersNowWith(CDB, sameMeaning(text), allowed), "the two texts mean the same");
        askWhileRewritten(new Rewriter(CDB, Replace.RENAME, text, sameMeaning(text)), allowed);
    }

    /** The answers of the queries with the file holding the text, then the file put back. */
    Map<Query, Set<List<String>>> answersNowWith(String fixed, String text, Map<Query, Set<List<String>>> queries) {
        String before = content(fixed);
        put(fixed, text);
        Map<Query, Set<List<String>>> out = answersNow(queries.keySet().toArray(new Query[0]));
        put(fixed, before);
        return out;
    }

    @Test
    void theClusterConfigurationRenamedAwayAndBackGivesItsAnswerOrTheMissingFileAnswer() throws InterruptedException {
        Map<Query, Set<List<String>>> allowed = answersNow(children(CVM, "CVM"), props(CLUSTER, "simcluster"),
                props(NODE, "node2"));
        for (Set<List<String>> answers : allowed.values()) answers.add(FAILED);
        askWhileRewritten(new Rewriter(CDB, Replace.AWAY_AND_BACK, "", ""), allowed);
    }

    @Test
    void theConfigurationDatabaseReplacedByRenameGivesTheSameAnswers() throws InterruptedException {
        Map<Query, Set<List<String>>> allowed = answersNow(state(LHOST, "lh1"), props(LHOST, "lh1"),
                primaries(LHOST, "lh1"), possMastered(NODE, "node2"));
        String text = content(CCD);
        assertEquals(allowed, answersNowWith(CCD, sameMeaning(text), allowed), "the two texts mean the same");
        askWhileRewritten(new Rewriter(CCD, Replace.RENAME, text, sameMeaning(text)), allowed);
    }

    @Test
    void theClusterNameReplacedByRenameGivesTheSameAnswers() throws InterruptedException {
        Map<Query, Set<List<String>>> allowed = answersNow(props(CLUSTER, "simcluster"), children(CVM, "CVM"));
        askWhileRewritten(new Rewriter(NAME_FILE, Replace.RENAME, "simcluster\n", "simcluster"), allowed);
    }

    @Test
    void theSciConfigurationRewrittenInPlaceGivesTheAnswerOfSomeBeginningOfIt() throws InterruptedException {
        // The answers of every beginning of the file, cut at each byte: a
        // reader of a file being rewritten in place sees one of them.
        String text = content(VLK);
        Query ports = children(TRANSPORT, "0");
        Set<List<String>> beginnings = new LinkedHashSet<>();
        for (int n = 0; n <= text.length(); n++) {
            put(VLK, text.substring(0, n));
            beginnings.add(ports.ask().get());
        }
        put(VLK, text);
        assertTrue(beginnings.size() > 3, "beginnings give different answers: " + beginnings);
        askWhileRewritten(new Rewriter(VLK, Replace.IN_PLACE, text, text), Map.of(ports, beginnings));
    }

    @Test
    void theEventMapReplacedByRenameWhileItIsLoadedLoadsTheSameEntries() throws InterruptedException {
        Query map = loadMap();
        Query port = decodePort();
        Map<Query, Set<List<String>>> allowed = new LinkedHashMap<>();
        allowed.put(map, Set.of(List.of("init=0", "plain=0", "port=0")));
        allowed.put(port, Set.of(PORT_DECODED));
        String other = "# the same entries\n\n" + EVENT_MAP.replace("\t", "\t\t") + "# end\n";
        // The port rule runs the SCI status command: fewer rounds.
        askWhileRewritten(new Rewriter(MAP, Replace.RENAME, EVENT_MAP, other), allowed, 30);
    }

    // ---- A hanging status command where a time limit bounds it ------------

    /** The fake commands of the root still running: their command lines name the root and the command. */
    long fakesRunning(String command) {
        String root = sim.cluster.root().toString();
        try (Stream<Path> procs = Files.list(Path.of("/proc"))) {
            return procs.filter(p -> p.getFileName().toString().matches("[0-9]+")).filter(p -> {
                try {
                    String cmdline = new String(Files.readAllBytes(p.resolve("cmdline")), StandardCharsets.ISO_8859_1);
                    return cmdline.contains(root) && cmdline.contains("/sim/lib/fakecmd\u0000" + command + "\u0000");
                } catch (IOException e) {
                    return false;  // the process ended meanwhile
                }
            }).count();
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    @Test
    @Tag("slow")
    void aHangingFrameworkIsEndedAfterThreeSecondsAndTheEntryJoinsAtTheNextAttempt() throws Exception {
        put("/sim/nodes/" + sim.local + "/membview.hang", "3600\n");
        ClusterManager m = new ClusterManager();
        AtomicInteger result = new AtomicInteger(-1);
        Thread waiter = new Thread(() -> result.set(m.getClusterResource(CLUSTER)), "getClusterResource");
        waiter.setDaemon(true);
        waiter.start();

        // The first attempt ends when waitcap has run and been reaped; the
        // hanging command it ran is gone with it.
        while ((sim.cluster.calls("waitcap").isEmpty() || TestEnv.childProcesses() > 0) && waiter.isAlive())
            Thread.sleep(50);
        assertTrue(waiter.isAlive(), "still waiting after an attempt whose framework did not answer");
        assertEquals(0, fakesRunning("membview"), "the hanging node status command was ended");
        assertEquals(List.of(), m.calls());

        // The framework answers again: the next attempt, a minute later, joins.
        Files.delete(file("/sim/nodes/" + sim.local + "/membview.hang"));
        waiter.join(120_000);
        assertFalse(waiter.isAlive(), "joined at the next attempt");
        assertEquals(1, result.get());
        assertEquals(List.of("createResource(1|simcluster)"), m.calls());
        assertEquals(2, sim.cluster.calls("waitcap").size());
    }
}
