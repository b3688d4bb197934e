package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.quoin.orv.admin.server.event.SyslogEvent;
import com.quoin.orv.admin.server.event.SyslogManager;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicLong;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * decodeSyslog through the JVM: every rule of the message ids, the composed
 * resource name of data-service ids, the order of the setters, and every
 * failure leaving the event object untouched. Runs on a simulated cluster of
 * three nodes (this machine is node 0) with a map of its own; port names
 * come from the simulated SCI status command, node names from its
 * configuration file.
 */
class SyslogDecoderTest {
    static final String MAP_PATH = "/opt/QTRXcluster/orvadm/lib/eventmap.dat";
    // $0 and $1 as the first two words, $2 to $4 as the optional words after.
    static final String WORDS = "([^ ]*)$0 ([^ ]*)$1( ([^ ]*)$2){0,1}( ([^ ]*)$3){0,1}( ([^ ]*)$4){0,1}";

    private static SimCluster cluster;
    private static String map;
    private final SyslogManager manager = new SyslogManager();

    @BeforeAll
    static void generate() {
        cluster = SimCluster.generate("--nodes", "4", "--no-hostname", "node3");
        StringBuilder text = new StringBuilder("# event map of the decoder suite\n");
        for (String id : List.of("QTRXcluster.vlk.vlkd\t1001", "QTRXcluster.vlk.vlkd\t4001",
                "QTRXcluster.vlk.vlkd\t1051", "QTRXcluster.vlk.vlkd\t4051", "QTRXcluster.vlk.monitor\t5010",
                "QTRXcluster.vlk.monitor\t6010", "QTRXcluster.loghost\t1050", "QTRXcluster.loghost\t3010",
                "QTRXcluster.ha.svcenrol\t2001", "QTRXcluster.ha.svcenrol\t2002", "QTRXcluster.ha.svcenrol\t2003",
                "QTRXcluster.ha.svcenrol\t2004", "QTRXcluster.ha.svcenrol\t2005", "QTRXcluster.ha.Oracle\t100",
                "QTRXcluster.ha.nfs\t7", "plain\t1", "num\t12x", "QTRXcluster.loghost\t1051")) {
            text.append(id).append("\t\t").append(WORDS).append('\n');
        }
        text.append("strict\t1\t^([0-9]+)$0$\n");
        text.append("nested\t1\t((a*)*)$0b\n");
        text.append("QTRXcluster.ha.nfs\t1\tm=([a-z]*)$1 r=([a-z]*)$0;\n");
        map = text.toString();
        cluster.write(MAP_PATH, map);
    }

    @AfterAll
    static void unroot() {
        SimCluster.unuse();
    }

    @BeforeEach
    void load() {
        cluster.use();
        manager.freeSyslogRE();
        assertEquals(0, manager.initSyslogRE());
    }

    @AfterEach
    void release() {
        assertEquals(0, manager.freeSyslogRE());
    }

    /** The setter calls of a decoded event, in the decoder's order, each only when set. */
    static List<String> event(String prefix, int num, String description, String resource, String master, String misc,
                              String dsType) {
        List<String> calls = new ArrayList<>(List.of("setSyslogResourceType(" + prefix + ")",
                "setSyslogMessageNum(" + num + ")", "setDescription(" + description + ")"));
        if (resource != null) calls.add("setResourceName(" + resource + ")");
        if (master != null) calls.add("setCurrentMaster(" + master + ")");
        if (misc != null) calls.add("setMisc(" + misc + ")");
        if (dsType != null) calls.add("setDataServiceType(" + dsType + ")");
        return calls;
    }

    static final String VLKD = "QTRXcluster.vlk.vlkd";
    static final String MONITOR = "QTRXcluster.vlk.monitor";
    static final String LOGHOST = "QTRXcluster.loghost";
    static final String SVC = "QTRXcluster.ha.svcenrol";
    static final String NO_PORT = "ORV::SyslogDecoderImpl:no matching port found\n";

    static Arguments decoded(String name, String id, String description, List<String> calls, String printed) {
        return Arguments.of(name, "Dec 22 03:44:25 node1 daemon[7]: ID[" + id + "]: " + description, 0, calls, printed);
    }

    static Arguments refused(String name, String text, String printed) {
        return Arguments.of(name, text, -1, List.of(), printed);
    }

    static Stream<Arguments> messages() {
        return Stream.of(
                // Adapter names.
                decoded("1001 names the SCI adapter", VLKD + ".1001", "0 node1",
                        event(VLKD, 1001, "0 node1", "scid0", "node1", null, null), ""),
                decoded("4001 names the SCI adapter", VLKD + ".4001", "3 x",
                        event(VLKD, 4001, "3 x", "scid3", "x", null, null), ""),
                // Adapter to port: this node (id 0) has adapter n on switch n, port 0.
                decoded("1051 maps the adapter to its port", VLKD + ".1051", "1 m",
                        event(VLKD, 1051, "1 m", "1.0", "m", null, null), ""),
                decoded("4051 maps the adapter to its port", VLKD + ".4051", "0 m",
                        event(VLKD, 4051, "0 m", "0.0", "m", null, null), ""),
                refused("an adapter without a port", "ID[" + VLKD + ".1051]: 7 m", NO_PORT),
                refused("an adapter this node does not have", "ID[" + VLKD + ".1051]: 10 m", NO_PORT),
                // Switch and node to port: node n is on port n of each switch.
                decoded("5010 maps switch and node to a port", MONITOR + ".5010", "1 m 2",
                        event(MONITOR, 5010, "1 m 2", "1.2", "m", "2", null), "------" + MONITOR + ".5010 received\n"),
                decoded("6010 maps switch and node to a port", MONITOR + ".6010", "0 m 1",
                        event(MONITOR, 6010, "0 m 1", "0.1", "m", "1", null), "------" + MONITOR + ".6010 received\n"),
                refused("a node id the configuration does not know", "ID[" + MONITOR + ".5010]: 1 m 9",
                        "------" + MONITOR + ".5010 received\n" + NO_PORT),
                refused("a node without a host name", "ID[" + MONITOR + ".5010]: 1 m 3",
                        "------" + MONITOR + ".5010 received\n" + NO_PORT),
                refused("a switch that does not exist", "ID[" + MONITOR + ".6010]: 5 m 1",
                        "------" + MONITOR + ".6010 received\n" + NO_PORT),
                // Logical host messages: only for nfs.
                decoded("1050 for nfs", LOGHOST + ".1050", "nfs lh1", event(LOGHOST, 1050, "nfs lh1", "nfs", "lh1", null, "NFS"), ""),
                decoded("3010 for nfs", LOGHOST + ".3010", "nfs lh1", event(LOGHOST, 3010, "nfs lh1", "nfs", "lh1", null, "NFS"), ""),
                refused("1050 for anything else", "ID[" + LOGHOST + ".1050]: oracle lh1", ""),
                refused("3010 for NFS in capitals", "ID[" + LOGHOST + ".3010]: NFS lh1", ""),
                decoded("another loghost number has no rule", LOGHOST + ".1051", "oracle lh1",
                        event(LOGHOST, 1051, "oracle lh1", "oracle", "lh1", null, null), ""),
                // Service registration: $0 becomes its data-service type.
                decoded("2001 classifies", SVC + ".2001", "ha-oracle x", event(SVC, 2001, "ha-oracle x", "ORACLE", "x", null, "ORACLE"), ""),
                decoded("2002 classifies", SVC + ".2002", "nshttp x", event(SVC, 2002, "nshttp x", "HTTP", "x", null, "HTTP"), ""),
                decoded("2003 classifies", SVC + ".2003", "Sybase1 x", event(SVC, 2003, "Sybase1 x", "SYBASE", "x", null, "SYBASE"), ""),
                decoded("2004 classifies, earliest type first", SVC + ".2004", "dns_nfs x",
                        event(SVC, 2004, "dns_nfs x", "DNS", "x", null, "DNS"), ""),
                refused("2001 for no data-service type", "ID[" + SVC + ".2001]: webserver x", ""),
                decoded("2005 has no rule", SVC + ".2005", "webserver x", event(SVC, 2005, "webserver x", "webserver", "x", null, null), ""),
                // An empty $0 skips the rules and sets no resource name.
                decoded("empty $0, adapter id", VLKD + ".1001", " m", event(VLKD, 1001, " m", null, "m", null, null), ""),
                decoded("empty $0, port id", VLKD + ".1051", " m", event(VLKD, 1051, " m", null, "m", null, null), ""),
                decoded("empty $0, switch id", MONITOR + ".5010", " m 2", event(MONITOR, 5010, " m 2", null, "m", "2", null), ""),
                decoded("empty $0, loghost id", LOGHOST + ".1050", " m", event(LOGHOST, 1050, " m", null, "m", null, null), ""),
                decoded("empty $0, svcenrol id", SVC + ".2001", " m", event(SVC, 2001, " m", null, "m", null, null), ""),
                // A data-service type in the id prefix.
                decoded("oracle in the prefix", "QTRXcluster.ha.Oracle.100", "inst lhost",
                        event("QTRXcluster.ha.Oracle", 100, "inst lhost", "lhost.ORACLE.inst", "lhost", null, "ORACLE"), ""),
                decoded("nfs in the prefix, empty $0: the type but no name", "QTRXcluster.ha.nfs.7", " lh",
                        event("QTRXcluster.ha.nfs", 7, " lh", null, "lh", null, "NFS"), ""),
                decoded("nfs in the prefix, $1 before an empty $0", "QTRXcluster.ha.nfs.1", "m=lhb r=;",
                        event("QTRXcluster.ha.nfs", 1, "m=lhb r=;", null, "lhb", null, "NFS"), ""),
                decoded("nfs in the prefix, $1 before $0", "QTRXcluster.ha.nfs.1", "m=lhb r=x;",
                        event("QTRXcluster.ha.nfs", 1, "m=lhb r=x;", "lhb.NFS.x", "lhb", null, "NFS"), ""),
                // Miscellaneous text.
                decoded("misc of $2, $3, $4", "plain.1", "r m a b c", event("plain", 1, "r m a b c", "r", "m", "a:b:c", null), ""),
                decoded("$4 only after a non-empty $3", "plain.1", "r m a  c", event("plain", 1, "r m a  c", "r", "m", "a", null), ""),
                decoded("$3 after an empty $2", "plain.1", "r m  b", event("plain", 1, "r m  b", "r", "m", ":b", null), ""),
                decoded("the message number as atoi reads it", "num.12x", "r m", event("num", 12, "r m", "r", "m", null, null), ""),
                // Messages that are not decoded.
                refused("no id", "Dec 22 node1 sshd[1]: session opened", ""),
                refused("an id without ']'", "ID[plain.1: r m", ""),
                refused("an id without '.'", "ID[plain]: r m", ""),
                refused("an id the map does not list", "ID[plain.2]: r m", ""),
                refused("ids are case-sensitive", "ID[PLAIN.1]: r m", ""),
                refused("no match", "ID[strict.1]: abc",
                        "ORV:: SyslogDecoderImpl: failed to parse message - RE = ^([0-9]+)$0$, Text = abc\n"),
                refused("no description", "ID[strict.1]:",
                        "ORV:: SyslogDecoderImpl: failed to parse message - RE = ^([0-9]+)$0$, Text = \n"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("messages")
    void decodesByTheRulesOfItsId(String name, String text, int rc, List<String> calls, String printed) {
        SyslogEvent e = new SyslogEvent();
        String out = TestEnv.captureStdout(() -> assertEquals(rc, manager.decodeSyslog(text, e)));
        assertEquals(printed, out);
        assertEquals(calls, e.calls());
    }

    @Test
    void portRulesRunTheStatusCommandOncePerMessageWithAFixedLine() {
        int before = linkscanRuns();
        String[] hostile = {"$(touch${IFS}pwned)", "`touch${IFS}pwned`", "1;touch${IFS}pwned", "'\";touch${IFS}pwned",
                "1|touch${IFS}pwned"};
        for (String value : hostile) {
            TestEnv.captureStdout(() -> {
                assertEquals(-1, manager.decodeSyslog("ID[" + VLKD + ".1051]: " + value + " m", new SyslogEvent()));
                assertEquals(-1, manager.decodeSyslog("ID[" + MONITOR + ".5010]: " + value + " m 1", new SyslogEvent()));
                assertEquals(-1, manager.decodeSyslog("ID[" + MONITOR + ".5010]: 1 m " + value, new SyslogEvent()));
            });
        }
        assertEquals(0, manager.decodeSyslog("ID[" + VLKD + ".1051]: 1 m", new SyslogEvent()));
        // Each hostile value ran the command twice (a node id that is no number runs nothing), and the
        // last message once; every run had no arguments at all.
        assertEquals(before + 11, linkscanRuns());
        for (String line : cluster.commandLog())
            if (line.contains("\"linkscan\"")) assertTrue(line.contains("\"argv\": []"), line);
        assertFalse(Files.exists(cluster.root().resolve("pwned")));
        assertFalse(Files.exists(java.nio.file.Path.of("pwned")));
    }

    @Test
    void portLookupsStartTheStatusCommandThemselves() {
        // Both lookups read the fields of the plain report as a pipe through
        // cut gave them, with no shell and no cut between: the server itself
        // is the parent of every run, and the answers are those above.
        cluster.clearCalls();
        SyslogEvent adapter = new SyslogEvent();
        assertEquals(0, manager.decodeSyslog("ID[" + VLKD + ".1051]: 1 m", adapter));
        assertEquals(event(VLKD, 1051, "1 m", "1.0", "m", null, null), adapter.calls());
        SyslogEvent node = new SyslogEvent();
        String out = TestEnv.captureStdout(
                () -> assertEquals(0, manager.decodeSyslog("ID[" + MONITOR + ".6010]: 0 m 1", node)));
        assertEquals("------" + MONITOR + ".6010 received\n", out);
        assertEquals(event(MONITOR, 6010, "0 m 1", "0.1", "m", "1", null), node.calls());
        List<Long> parents = cluster.parents("linkscan");
        assertEquals(2, parents.size());
        long server = ProcessHandle.current().pid();
        for (long parent : parents) assertEquals(server, parent);
    }

    private static int linkscanRuns() {
        return (int) cluster.commandLog().stream().filter(l -> l.contains("\"linkscan\"")).count();
    }

    @Test
    void portsOnlyUnderTheirOwnSwitchAndOnlyWithAPortField() {
        List<String> args = new ArrayList<>(List.of("--nodes", "2", "--no-switches"));
        for (String line : List.of("vlk: Switch_id# 12: ports 8;", "vlk: port_id# 4: host_name = node1; active",
                "vlk: Switch_id# 1: ports 8;", "vlk: Switch_id# 2: ports 8;", "vlk: port_id# 5: host_name = node1; x",
                "vlk: sci #5: adapter; id 5; ok; switch_id# 5; no port", "vlk: sci #6: adapter; switch_id# 6",
                "vlk: sci #6: adapter; id 6; ok; switch_id# 6; port_id# 9; end")) {
            args.add("--linkscan-line");
            args.add("@local=" + line);
        }
        SimCluster odd = SimCluster.generate(args.toArray(new String[0]));
        odd.write(MAP_PATH, map);
        odd.use();
        manager.freeSyslogRE();
        assertEquals(0, manager.initSyslogRE());
        String received = "------" + MONITOR + ".5010 received\n";
        Object[][] cases = {
            {"ID[" + MONITOR + ".5010]: 12 m 1", "12.4", received},
            {"ID[" + MONITOR + ".5010]: 2 m 1", "2.5", received},
            {"ID[" + MONITOR + ".5010]: 1 m 1", null, received + NO_PORT},  // switch 1 has no port lines
            {"ID[" + VLKD + ".1051]: 5 m", null, NO_PORT},                 // a switch but no port field
            {"ID[" + VLKD + ".1051]: 6 m", "6.9", ""},                     // the first line that has both
        };
        for (Object[] c : cases) {
            SyslogEvent e = new SyslogEvent();
            String out = TestEnv.captureStdout(() -> assertEquals(c[1] == null ? -1 : 0, manager.decodeSyslog((String) c[0], e)));
            assertEquals(c[2], out, (String) c[0]);
            assertEquals(c[1], e.resourceName, (String) c[0]);
        }
    }

    @Test
    void nullArgumentsAnswerMinusOne() {
        SyslogEvent e = new SyslogEvent();
        assertEquals(-1, manager.decodeSyslog(null, e));
        assertEquals(-1, manager.decodeSyslog("ID[plain.1]: r m", null));
        assertEquals(List.of(), e.calls());
    }

    @Test
    void textFromJavaKeepsEveryCharacter() {
        String description = "r\u00e9 m\ud83d\ude00 a\u0000b";
        SyslogEvent e = new SyslogEvent();
        assertEquals(0, manager.decodeSyslog("ID[plain.1]: " + description, e));
        assertEquals(event("plain", 1, description, "r\u00e9", "m\ud83d\ude00", "a\u0000b", null), e.calls());
        // A lone surrogate is no valid text, but still no failure of the JVM.
        e = new SyslogEvent();
        assertEquals(0, manager.decodeSyslog("ID[plain.1]: \ud800 m", e));
        assertEquals(5, e.calls().size());
    }

    @Test
    void overlongSequencesGoToJavaAsTheirBytesAndComeBackAsThem() {
        // E0 81 81 and E0 9F BF spell U+0041 and U+07FF in three bytes, where UTF-8 takes one and two:
        // they are no characters, so each of their bytes is its escape surrogate in Java, and each
        // escape is its byte again on the way back (the failure line prints the bytes the library
        // holds; standard output is read as Latin-1, one character per byte). E0 A0 80, the
        // shortest three-byte character, is its character both ways.
        String[][] cases = {
            {"\udce0\udc81\udc81", "\u00e0\u0081\u0081"},
            {"\udce0\udc9f\udcbf", "\u00e0\u009f\u00bf"},
            {"\u0800", "\u00e0\u00a0\u0080"},
        };
        for (String[] c : cases) {
            String java = c[0], bytes = c[1];
            SyslogEvent e = new SyslogEvent();
            assertEquals(0, manager.decodeSyslog("ID[plain.1]: r" + java + " m" + java, e));
            assertEquals(event("plain", 1, "r" + java + " m" + java, "r" + java, "m" + java, null, null), e.calls(),
                    bytes);
            String out = TestEnv.captureStdout(
                    () -> assertEquals(-1, manager.decodeSyslog("ID[strict.1]: " + e.resourceName, new SyslogEvent())));
            assertEquals("ORV:: SyslogDecoderImpl: failed to parse message - RE = ^([0-9]+)$0$, Text = r" + bytes + "\n",
                    out);
        }
    }

    @Test
    void hostileMessagesEnd() {
        // Exponential for a backtracking matcher, linear here.
        SyslogEvent refused = new SyslogEvent();
        String out = TestEnv.captureStdout(() ->
                assertEquals(-1, manager.decodeSyslog("ID[nested.1]: " + "a".repeat(200_000), refused)));
        assertTrue(out.startsWith("ORV:: SyslogDecoderImpl: failed to parse message - RE = ((a*)*)$0b, Text = aaa"));
        assertEquals(List.of(), refused.calls());
        // Values longer than 255 bytes are cut there.
        SyslogEvent e = new SyslogEvent();
        assertEquals(0, manager.decodeSyslog("ID[plain.1]: " + "x".repeat(1000) + " " + "y".repeat(300), e));
        assertEquals("x".repeat(255), e.resourceName);
        assertEquals("y".repeat(255), e.currentMaster);
    }

    @Test
    void anEventClassWithoutEverySetterIsRefused() {
        SyslogTestSupport.Variant v = new SyslogTestSupport.Variant();
        assertEquals(0, v.initSyslogRE());
        Object partial = v.partialEvent();
        String out = TestEnv.captureStdout(() -> assertEquals(-1, v.decodeSyslog("ID[plain.1]: r m", partial)));
        assertEquals("ORV:: SyslogDecoderImpl: failed to get method id\n", out);
        assertEquals(List.of(), SyslogTestSupport.Variant.calls(partial));
        // Messages that fail before the lookup print nothing of it.
        out = TestEnv.captureStdout(() -> assertEquals(-1, v.decodeSyslog("no id", partial)));
        assertEquals("", out);
        // Each class keeps its own setters: the class with every setter decodes, the other is
        // refused again after it, each time.
        for (int round = 0; round < 3; round++) {
            Object full = v.fullEvent();
            assertEquals(0, v.decodeSyslog("ID[plain.1]: r m", full));
            assertEquals(event("plain", 1, "r m", "r", "m", null, null), SyslogTestSupport.Variant.calls(full));
            Object again = v.partialEvent();
            out = TestEnv.captureStdout(() -> assertEquals(-1, v.decodeSyslog("ID[plain.1]: r m", again)));
            assertEquals("ORV:: SyslogDecoderImpl: failed to get method id\n", out);
            assertEquals(List.of(), SyslogTestSupport.Variant.calls(again));
        }
        assertEquals(0, v.freeSyslogRE());
    }

    @Test
    void theMapIsLoadedAppendedAndReleased() {
        SyslogEvent e = new SyslogEvent();
        assertEquals(0, manager.decodeSyslog("ID[plain.1]: r m", e));
        assertEquals("r", e.resourceName);
        try {
            // A second load appends: the entries of the first are still found first.
            cluster.write(MAP_PATH, "plain\t1\t(.*)$0\n");
            assertEquals(0, manager.initSyslogRE());
            e = new SyslogEvent();
            assertEquals(0, manager.decodeSyslog("ID[plain.1]: r m", e));
            assertEquals("r", e.resourceName);
            // A root without the map: -1, nothing printed, the table as it was.
            SimCluster.generate().use();
            String out = TestEnv.captureStdout(() -> assertEquals(-1, manager.initSyslogRE()));
            assertEquals("", out);
            assertEquals(0, manager.decodeSyslog("ID[plain.1]: r m", new SyslogEvent()));
            // Released, the table is empty; the next load starts again at slot 0.
            cluster.use();
            assertEquals(0, manager.freeSyslogRE());
            e = new SyslogEvent();
            assertEquals(-1, manager.decodeSyslog("ID[plain.1]: r m", e));
            assertEquals(List.of(), e.calls());
            assertEquals(0, manager.initSyslogRE());
            e = new SyslogEvent();
            assertEquals(0, manager.decodeSyslog("ID[plain.1]: r m", e));
            assertEquals("r m", e.resourceName);
        } finally {
            cluster.write(MAP_PATH, map);
        }
    }

    @Test
    void aLongMapLineMakesItsFirst1023BytesAnEntryAndItsTailNone() {
        // The map line is cut after 1023 bytes: its pattern is the a's up to
        // there, and the rest of the line, which looks like an entry, is
        // dropped with it.
        String head = "cut\t1\t";
        String pattern = "a".repeat(1023 - head.length());
        try {
            cluster.write(MAP_PATH, head + pattern + "b".repeat(500) + "\tplanted\t1\t(.*)$0\nafter\t1\t(.*)$0\n");
            assertEquals(0, manager.freeSyslogRE());
            assertEquals(0, manager.initSyslogRE());
            assertEquals(0, manager.decodeSyslog("ID[cut.1]: " + pattern, new SyslogEvent()));
            String shorter = pattern.substring(1) + "b";
            String out = TestEnv.captureStdout(
                () -> assertEquals(-1, manager.decodeSyslog("ID[cut.1]: " + shorter, new SyslogEvent())));
            assertEquals("ORV:: SyslogDecoderImpl: failed to parse message - RE = " + pattern + ", Text = " + shorter
                         + "\n", out);
            SyslogEvent planted = new SyslogEvent();
            assertEquals(-1, manager.decodeSyslog("ID[planted.1]: r", planted));
            assertEquals(List.of(), planted.calls());
            SyslogEvent after = new SyslogEvent();
            assertEquals(0, manager.decodeSyslog("ID[after.1]: r", after));
            assertEquals("r", after.resourceName);
        } finally {
            cluster.write(MAP_PATH, map);
        }
    }

    @Test
    void decodesDuringReloadsOfTheMapGiveWholeEventsOrNone() throws Exception {
        // Four threads decode while a fifth releases and loads a map of 200 entries, bounded by
        // count and time. Each decode gives its whole event or, while the map is released, -1 and
        // no setter call.
        StringBuilder big = new StringBuilder();
        for (int i = 0; i < 200; i++) big.append("race\t").append(i).append("\t").append(WORDS).append('\n');
        cluster.write(MAP_PATH, big.toString());
        try {
            assertEquals(0, manager.freeSyslogRE());
            assertEquals(0, manager.initSyslogRE());
            AtomicBoolean done = new AtomicBoolean();
            AtomicLong decoded = new AtomicLong();
            ConcurrentLinkedQueue<String> wrong = new ConcurrentLinkedQueue<>();
            List<Thread> threads = new ArrayList<>();
            for (int t = 0; t < 4; t++) {
                int number = 199 - 50 * t;
                Thread thread = new Thread(() -> {
                    List<String> whole = event("race", number, "r m a", "r", "m", "a", null);
                    while (!done.get()) {
                        SyslogEvent e = new SyslogEvent();
                        int rc = manager.decodeSyslog("ID[race." + number + "]: r m a", e);
                        if (rc == 0 && e.calls().equals(whole)) decoded.incrementAndGet();
                        else if (rc != -1 || !e.calls().isEmpty()) wrong.add(rc + " " + e.calls());
                    }
                });
                threads.add(thread);
                thread.start();
            }
            long end = System.nanoTime() + 5_000_000_000L;
            int reloads = 0;
            while (reloads < 300 && System.nanoTime() < end) {
                assertEquals(0, manager.freeSyslogRE());
                assertEquals(0, manager.initSyslogRE());
                reloads++;
            }
            done.set(true);
            for (Thread thread : threads) thread.join();
            assertEquals(List.of(), List.copyOf(wrong));
            assertTrue(reloads > 0 && decoded.get() > 0, reloads + " reloads, " + decoded.get() + " events");
        } finally {
            cluster.write(MAP_PATH, map);
        }
    }

    @Test
    void miscBeforeDataServiceTypeWhenBothAreSet() {
        // A data-service id with $2 and $3: setMisc, then setDataServiceType.
        SyslogEvent e = new SyslogEvent();
        assertEquals(0, manager.decodeSyslog("ID[QTRXcluster.ha.Oracle.100]: inst lhost a b", e));
        assertEquals(List.of("setSyslogResourceType(QTRXcluster.ha.Oracle)", "setSyslogMessageNum(100)",
                "setDescription(inst lhost a b)", "setResourceName(lhost.ORACLE.inst)", "setCurrentMaster(lhost)",
                "setMisc(a:b)", "setDataServiceType(ORACLE)"), e.calls());
    }

    /** An event class of its own, whose description setter marks the class it ran in. */
    static SyslogEvent marked(int k) {
        SyslogEvent[] kinds = {
            new SyslogEvent() { @Override public void setDescription(String v) { super.setDescription("0:" + v); } },
            new SyslogEvent() { @Override public void setDescription(String v) { super.setDescription("1:" + v); } },
            new SyslogEvent() { @Override public void setDescription(String v) { super.setDescription("2:" + v); } },
            new SyslogEvent() { @Override public void setDescription(String v) { super.setDescription("3:" + v); } },
            new SyslogEvent() { @Override public void setDescription(String v) { super.setDescription("4:" + v); } },
            new SyslogEvent() { @Override public void setDescription(String v) { super.setDescription("5:" + v); } },
        };
        return kinds[k];
    }

    @Test
    void moreEventClassesThanTheCacheHoldsEachGetTheirOwnSetters() {
        // Seven classes (the reference and six of its own), in turn, twice: each decode calls the
        // setters of its own class, whether its class was kept or looked up again.
        for (int round = 0; round < 2; round++) {
            for (int k = -1; k < 6; k++) {
                SyslogEvent e = k < 0 ? new SyslogEvent() : marked(k);
                assertEquals(0, manager.decodeSyslog("ID[plain.1]: r m", e));
                String description = k < 0 ? "r m" : k + ":r m";
                assertEquals(event("plain", 1, description, "r", "m", null, null), e.calls(), "class " + k);
            }
        }
    }
}
