package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;

/**
 * The demo's event map and log (sim/demo), decoded on the bundled cluster as
 * {@code ./run-demo.sh events} does: every rewriting rule of the decoder
 * makes at least one of its events, and the malformed messages are not
 * decoded.
 */
class DemoEventsTest {
    @Test
    void theDemoLogExercisesEveryRuleOfTheDecoder() throws Exception {
        Path demo = Path.of(TestEnv.sourceDir(), "sim", "demo");
        SimCluster sim = SimCluster.generate("--shape", Path.of(TestEnv.sourceDir(), "sim", "demo.json").toString());
        sim.write(SyslogConsoleTest.MAP_PATH, Files.readString(demo.resolve("eventmap.dat"), StandardCharsets.ISO_8859_1));
        ConsoleProcess.Result run = ConsoleProcess.run(sim, "events", "--json", demo.resolve("messages").toString());
        assertEquals(0, run.status(), run.both());
        List<String> got = new ArrayList<>();
        for (String line : run.out().lines().toList()) {
            if (line.startsWith("ORV:: ") || line.startsWith("------")) continue;
            Map<?, ?> event = (Map<?, ?>) ((Map<?, ?>) Json.parse(line)).get("event");
            got.add(event == null ? "-" : event.get("resourceName") + " " + event.get("currentMaster") + " "
                    + event.get("dataServiceType") + " " + event.get("misc"));
        }
        assertEquals(Arrays.asList(
                "scid0 phys-alpha null null",            // 1001: scid<adapter>
                "1.0 null null null",                    // 1051: the adapter's switch port
                "-",                                     // no message id
                "scid1 phys-alpha null no carrier",      // 4001, with misc from $2
                "0.0 null null null",                    // 4051
                "0.3 null null 3",                       // 6010: the node's port on the switch
                "1.1 null null 1",                       // 5010
                "nafo0 phys-beta null qfe0",             // no rule
                "ORACLE null ORACLE null",               // svcenrol: the data service type
                "HTTP null HTTP null",
                "-",                                     // svcenrol of no known data service
                "nfs lh-web NFS null",                   // loghost: nfs only
                "-",                                     // loghost of another service
                "lh-db.ORACLE.ora1 lh-db ORACLE null",   // data service prefix: LH.TYPE.INSTANCE
                "lh-db.ORACLE.ora1 lh-db ORACLE 1034:startup:10:04:00",  // misc $2:$3:$4
                "lh-web.HTTP.web1 lh-web HTTP null",
                "-", "-", "-", "-", "-"), got, run.both());   // malformed messages
    }
}
