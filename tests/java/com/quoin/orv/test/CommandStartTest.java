package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.extension.RegisterExtension;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Which process starts a status command in the server: the library itself
 * for a line of words (with its redirection to /dev/null), a shell for a
 * pipeline. The answers are those of the other suites; the event decoder's
 * port lookups too.
 */
class CommandStartTest {
    static final long SERVER = ProcessHandle.current().pid();

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape("{\"nodes\": [\"@local\", \"alpha\"]}");

    static Stream<Arguments> lines() {
        return Stream.of(
            // afgstat -sh NODE -c GROUP 2>/dev/null
            Arguments.of(11, "@local.nafo0", "state", List.of("=1", "setState(1|OK)"), "afgstat", true),
            // rsh HOST 'afgstat -l' 2>/dev/null
            Arguments.of(5, "alpha", "children", List.of("=1", "createChildResource(11|alpha.nafo0|nafo0)",
                    "createChildResource(12|alpha.scid0|scid0)", "createChildResource(12|alpha.scid1|scid1)"),
                    "rsh", true),
            // linkscan -l, its fields selected by the library as cut would
            Arguments.of(14, "0.0", "state", List.of("=1", "setState(1|SCI port operational)"), "linkscan", true),
            // rsh HOST 'linkscan -l', the same
            Arguments.of(14, "0.1", "state", List.of("=1", "setState(1|SCI port operational)"), "rsh", true),
            // linkscan -l and linkscan, their fields selected by the library as cut would
            Arguments.of(14, "0.1", "props", List.of("=1", "setProperty(6|alpha)"), "linkscan", true),
            Arguments.of(14, "0.0", "props", List.of("=1", "setProperty(6|" + sim.cluster.localNode() + ")"),
                    "linkscan", true));
    }

    @ParameterizedTest(name = "{0} {1} {2}")
    @MethodSource("lines")
    void aLineOfWordsIsStartedByTheServerItself(int type, String name, String query, List<String> expected,
                                                String cmd, boolean direct) {
        assertEquals(expected, NetSim.ask(type, sim.name(name),
                switch (query) {
                    case "state" -> r -> r.queryState();
                    case "props" -> r -> r.queryProperties();
                    default -> r -> r.queryChildren();
                }));
        List<Long> parents = sim.cluster.parents(cmd);
        assertFalse(parents.isEmpty(), cmd);
        for (long parent : parents) assertEquals(direct, parent == SERVER, cmd + " started by " + parent);
    }
}
