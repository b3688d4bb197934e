package com.quoin.orv.test;

import static com.quoin.orv.test.NetSim.FAILED;
import static com.quoin.orv.test.NetSim.NOTHING;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.io.IOException;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * SCI switches (type 7) and their ports (type 14) through the bridge: ports
 * from this node's /etc/vlk.config, link states from the status command on
 * each member, attached hosts from this node's reports.
 */
class SciTest {
    static final int SWITCH = 7;
    static final int PORT = 14;

    // Node n sits on port n of both switches; beta's link on switch 0 is down.
    static final String SHAPE = """
        {"nodes": [
          {"name": "@local"},
          {"name": "alpha"},
          {"name": "gamma", "member": false},
          {"name": "beta", "links": ["DOWN", "UP"]}
        ]}""";

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape(SHAPE);

    @Test
    void onlySwitchesZeroAndOneAreUpWithTheSciInterconnect() {
        for (String name : List.of("0", "1")) {
            assertEquals(List.of("=1", "setState(1|up)"), NetSim.state(SWITCH, name), name);
            assertEquals(List.of("=1", "setProperty(3|SCI)"), NetSim.props(SWITCH, name), name);
            assertEquals(List.of("=1", "addToFactoryTable(1|[14])"), NetSim.childTypes(SWITCH, name), name);
            assertEquals(List.of(NOTHING, NOTHING, NOTHING), NetSim.relations(SWITCH, name), name);
        }
        for (String name : List.of("2", "", "00", "0.1", " 0")) {
            assertEquals(FAILED, NetSim.state(SWITCH, name), name);
            assertEquals(FAILED, NetSim.props(SWITCH, name), name);
            assertEquals(FAILED, NetSim.children(SWITCH, name), name);
        }
        assertEquals(List.of(), sim.runs());
    }

    static String portLine(int sw, int port) {
        return "port host sci id x " + sw + " " + port + " active\n";
    }

    static Stream<Arguments> switchPorts() {
        StringBuilder many = new StringBuilder();
        List<String> first30 = new ArrayList<>(List.of("=1"));
        for (int p = 0; p < 35; p++) many.append(portLine(0, p));
        for (int p = 0; p < 30; p++) first30.add("createChildResource(14|0." + p + "|" + p + ")");
        return Stream.of(
            Arguments.of("a b c d e 1 3\n", "1", List.of("=1", "createChildResource(14|1.3|3)")),
            Arguments.of("a b c d e 1 3\n", "0", NOTHING),
            Arguments.of("a b c d e 0\n", "0", NOTHING),                       // six fields
            Arguments.of("a\tb c  d e 0 5 x\na b c d e 0 5", "0",              // duplicates kept
                         List.of("=1", "createChildResource(14|0.5|5)", "createChildResource(14|0.5|5)")),
            Arguments.of("a b c d e 0 99999999999999999999\na b c d e 0 7x\n", "0",
                         List.of("=1", "createChildResource(14|0.7|7)")),     // range error passed over
            Arguments.of(many.toString(), "0", first30),                       // room for 30 ports
            Arguments.of("", "0", NOTHING),
            Arguments.of(null, "0", NOTHING),                                  // no file
            Arguments.of(portLine(0, 1), "2", FAILED));
    }

    @ParameterizedTest
    @MethodSource("switchPorts")
    void switchChildren(String vlkConfig, String sw, List<String> expected) throws IOException {
        if (vlkConfig == null) {
            Files.deleteIfExists(sim.cluster.root().resolve("etc/vlk.config"));
        } else {
            sim.cluster.write("etc/vlk.config", vlkConfig);
        }
        assertEquals(expected, NetSim.children(SWITCH, sw));
    }

    // The membership is read once for the whole search, and only when a
    // node other than this one is looked at.
    static Stream<Arguments> portStates() {
        return Stream.of(
            Arguments.of("0.0", List.of("=1", "setState(1|SCI port operational)"), List.of(), 0),
            Arguments.of("0.1", List.of("=1", "setState(1|SCI port operational)"), List.of("alpha-priv"), 1),
            // beta reports the port with its link down: unknown, and the search stops there.
            Arguments.of("0.3", List.of("=1", "setState(6|SCI port status unknown)"),
                         List.of("alpha-priv", "beta-priv"), 1),
            Arguments.of("1.3", List.of("=1", "setState(1|SCI port operational)"),
                         List.of("alpha-priv", "beta-priv"), 1),
            // gamma is not a member and is never asked.
            Arguments.of("0.2", List.of("=1", "setState(6|SCI port status unknown)"),
                         List.of("alpha-priv", "beta-priv"), 1),
            Arguments.of("0", FAILED, List.of(), 0),
            Arguments.of("0.x", FAILED, List.of(), 0),
            Arguments.of("x.3", FAILED, List.of(), 0));
    }

    @ParameterizedTest
    @MethodSource("portStates")
    void portState(String name, List<String> expected, List<String> reached, int membershipReadings) {
        assertEquals(expected, NetSim.state(PORT, name));
        assertEquals(reached, sim.remoteHosts());
        assertFalse(sim.ranOn("gamma"));
        assertEquals(membershipReadings, sim.cluster.calls("membview").size());
    }

    @Test
    void theLongReportRunsOnAMemberThroughTheRemoteShellOnItsHaHost() {
        NetSim.state(PORT, "0.1");
        SimCluster.Call shell = sim.runs().stream().filter(r -> r.cmd().equals("rsh")).findFirst().orElseThrow();
        assertEquals(List.of("alpha-priv", "'" + sim.cluster.root().resolve("opt/QTRXvlk/bin/linkscan") + "' -l"),
                     shell.argv());
        assertEquals(1, sim.runs().stream().filter(r -> NetSim.is(r, "linkscan", "alpha")).count());
    }

    // This node's long report, read as "| cut -d';' -f4,5,7" gives it: the
    // port's fields count, not where they stand in the line. A first field
    // longer than a line buffer before them, lines that hold the words but
    // not as fields 4, 5 and 7, a line without any ';' (cut prints it
    // whole), an empty field 5, a long field 7.
    static Stream<Arguments> longReports() {
        String up = "; id 0; ok; switch_id# 0; port_id# 5; mode 1; Link Status - UP\n";
        return Stream.of(
            Arguments.of("x".repeat(3000) + up, "setState(1|SCI port operational)"),
            // cut gives an empty line for this one (it has no field 4): the next line decides.
            Arguments.of(" switch_id# 0; port_id# 5; Link Status - DOWN\n" + "sci #0" + up,
                         "setState(1|SCI port operational)"),
            // Without field 7, cut ends the line after the port number: no line for the port.
            Arguments.of("sci #0; id 0; ok; switch_id# 0; port_id# 5;\n" + "sci #0" + up,
                         "setState(1|SCI port operational)"),
            Arguments.of("no delimiter at all\n" + "sci #0" + up, "setState(1|SCI port operational)"),
            Arguments.of("sci #0; id 0; ok; switch_id# 0;; mode 1; Link Status - UP\n",
                         "setState(6|SCI port status unknown)"),
            Arguments.of("sci #0; id 0; ok; switch_id# 0; port_id# 5; mode 1; " + "y".repeat(2000)
                         + "; Link Status - UP\n", "setState(6|SCI port status unknown)"));
    }

    @ParameterizedTest
    @MethodSource("longReports")
    void theLongReportIsReadAsItsFieldsFourFiveAndSeven(String report, String expected) {
        SimCluster c = SimCluster.generate("--shape-json", "{\"nodes\": [\"@local\"]}").use();
        c.nodeOutput(c.localNode(), "linkscan-l.out", report);
        try {
            assertEquals(List.of("=1", expected), NetSim.state(PORT, "0.5"));
            assertEquals(1, c.calls("linkscan").size());
        } finally {
            sim.use();
        }
    }

    static Stream<Arguments> portHosts() {
        return Stream.of(
            Arguments.of("0.0", "@local"),   // one of this node's own ports
            Arguments.of("1.0", "@local"),
            Arguments.of("0.1", "alpha"),    // from the plain report under switch 0
            Arguments.of("1.2", "gamma"),
            Arguments.of("0.3", "beta"),
            Arguments.of("0.7", ""),         // nobody on the port
            Arguments.of("5.1", ""));
    }

    @ParameterizedTest
    @MethodSource("portHosts")
    void portAttachedHost(String name, String host) {
        assertEquals(List.of("=1", "setProperty(6|" + sim.name(host) + ")"), NetSim.props(PORT, name));
        // Both reports run here, never on another node.
        assertEquals(List.of(), sim.remoteHosts());
        assertEquals(2, sim.runs().stream().filter(r -> NetSim.is(r, "linkscan", sim.local)).count());
    }

    @Test
    void portNamesThatAreNotTwoNumbersFailTheProperty() {
        for (String name : List.of("0", "0.x", "x.3", "0.3.1", "", "-1.3")) {
            assertEquals(FAILED, NetSim.props(PORT, name), name);
        }
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void aPortHasNoChildTypesChildrenOrRelations() {
        assertEquals(FAILED, NetSim.childTypes(PORT, "0.1"));
        assertEquals(NOTHING, NetSim.children(PORT, "0.1"));
        assertEquals(List.of(NOTHING, NOTHING, NOTHING), NetSim.relations(PORT, "0.1"));
        assertEquals(FAILED, NetSim.isChild(SWITCH, "0", PORT, "0.1"));
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void aMissingStatusCommandLeavesPortsUnknownWithoutAHost() {
        NetSim bare = NetSim.shape(SHAPE).use();
        bare.cluster.delete("opt/QTRXvlk/bin/linkscan");
        assertEquals(List.of("=1", "setState(6|SCI port status unknown)"), NetSim.state(PORT, "0.0"));
        // Members are still asked through the remote shell; gamma is not.
        assertEquals(List.of("alpha-priv", "beta-priv"), bare.remoteHosts());
        assertEquals(List.of("=1", "setProperty(6|)"), NetSim.props(PORT, "0.1"));
    }
}
