package com.quoin.orv.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import com.quoin.orv.admin.server.util.ORVResource;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The cluster resource (type 1) through the JNI entry points, on generated clusters. */
class ClusterTest {
    private static final int CLUSTER = 1;

    @AfterEach
    void leave() { SimCluster.unuse(); }

    private static ORVResource cluster() { return new ORVResource(CLUSTER, "simcluster"); }

    private static List<String> childCalls(List<String> calls, int type) {
        return calls.stream().filter(c -> c.startsWith("createChildResource(" + type + "|")).collect(Collectors.toList());
    }

    private static String child(int type, String name) {
        return "createChildResource(" + type + "|" + name + "|" + name + ")";
    }

    @Test
    void stateIsUpAndChildTypesAreTheSixTopLevelKinds() {
        SimCluster.generate().use();
        ORVResource c = cluster();
        assertEquals(1, c.queryState());
        assertEquals(1, c.queryChildTypes());
        assertEquals(List.of("setState(1|Up)", "addToFactoryTable(6|[2, 4, 5, 6, 7, 8])"), c.calls());
    }

    @ParameterizedTest(name = "pdbapps {0}")
    @CsvSource({
        "9,  CVM,  CVM OPS",
        "6,  TKM,  Sybase",
        "2,  TKM,  Informix",
        "0,  TKM,  ''",
        "16, VxVM, ''",
        "24, CVM,  CVM",
        "5,  TKM,  OPS",
    })
    void bitMasksOfPdbappsChooseTheVolumeManagerAndTheParallelService(String mask, String vm, String heads) {
        SimCluster.generate("--pdbapps", mask).use();
        ORVResource c = cluster();
        assertEquals(1, c.queryProperties());
        assertEquals(List.of("setProperty(3|SCI)", "setProperty(1|" + vm + ")"), c.calls());
        c.clearCalls();
        assertEquals(1, c.queryChildren());
        List<String> want = new ArrayList<>();
        for (String h : heads.isEmpty() ? new String[0] : heads.split(" "))
            want.add(child(h.equals("CVM") ? 8 : 4, h));
        assertEquals(want, c.calls().subList(0, want.size()));
        assertEquals(want.size(), childCalls(c.calls(), 8).size() + childCalls(c.calls(), 4).size());
    }

    @Test
    void childrenInTheirOrderWithAMissingHostNameKey() {
        SimCluster sim = SimCluster.generate("--node-names", "@local,n1,n2,n3", "--no-hostname", "n2",
                "--pdbapps", "9", "--lhost", "lh1:n1,n3", "--lhost", "lh2:n3",
                "--ds", "oracle", "--ds", "nsnews", "--ds", "webserver", "--ds", "ha-oracle").use();
        ORVResource c = cluster();
        assertEquals(1, c.queryChildren());
        assertEquals(List.of(child(8, "CVM"), child(4, "OPS"), child(7, "0"), child(7, "1"),
                child(6, "lh1"), child(6, "lh2"),
                child(5, sim.localNode()), child(5, "n1"), child(5, "n3"),
                child(2, "ORACLE"), child(2, "NEWS"), child(2, "ORACLE")), c.calls());
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource({
        "SCI with nets and a switch line, '',                      true,  true",
        "lower-case type,                 --net-if-type=sci,       true,  true",
        "other interconnect type,         --net-if-type=ethernet,  false, false",
        "no ccm.nets,                     --no-ccm-nets,           false, false",
        "no switch in the report,         --no-switches,           false, true",
    })
    void sciSwitchesPresentOrNot(String what, String option, boolean present, boolean scanned) {
        List<String> args = new ArrayList<>();
        if (!option.isEmpty()) args.addAll(List.of(option.split("=")));
        SimCluster sim = SimCluster.generate(args.toArray(new String[0])).use();
        ORVResource c = cluster();
        assertEquals(1, c.queryChildren());
        assertEquals(present ? List.of(child(7, "0"), child(7, "1")) : List.of(), childCalls(c.calls(), 7), what);
        assertEquals(scanned ? 1 : 0, sim.calls("linkscan").size(), what);
    }

    @Test
    void theNameIsIgnoredAndNothingIsMasteredPrimaryOrAffiliated() {
        SimCluster.generate().use();
        ORVResource c = new ORVResource(CLUSTER, "anything at all");
        assertEquals(1, c.queryState());
        assertEquals(1, c.queryPrimaries());
        assertEquals(1, c.queryPossiblyMastered());
        assertEquals(1, c.queryAffiliates());
        assertEquals(List.of("setState(1|Up)"), c.calls());
    }

    @Test
    void everyResourceIsAChildOfTheCluster() {
        SimCluster.generate().use();
        ORVResource c = cluster();
        assertEquals(1, c.queryIsChild(5, "node9"));
        assertEquals(1, c.queryIsChild(3, "lh1.ORACLE.ora1"));
        assertEquals(List.of("createChildResource(5|node9|node9)", "createChildResource(3|lh1.ORACLE.ora1|lh1.ORACLE.ora1)"),
                c.calls());
    }

    @Test
    void missingConfigurationFailsWithTheBridgeMessage() {
        SimCluster sim = SimCluster.generate().use();
        sim.delete("etc/opt/QTRXcluster/conf/ccd.database");
        ORVResource c = cluster();
        String out = TestEnv.captureStdout(() -> assertEquals(0, c.queryChildren()));
        assertEquals("ORV:: ORVResourceImp: Error getting child resources for resource type 1 name simcluster.\n", out);
        assertEquals(1, c.queryProperties(), "the properties need only the cluster configuration file");
        sim.delete("etc/opt/QTRXcluster/conf/simcluster.cdb");
        c.clearCalls();
        out = TestEnv.captureStdout(() -> assertEquals(0, c.queryProperties()));
        assertEquals("ORV:: ORVResourceImp: Error getting properties for resource type 1 name simcluster.\n", out);
        assertEquals(List.of(), c.calls());
    }

    @Test
    void hostileValuesInTheConfigurationFileRunNothing() {
        SimCluster probe = SimCluster.generate();
        String marker = probe.root().resolve("PWNED").toString();
        String hostile = "a;touch " + marker;
        SimCluster sim = SimCluster.generate("--node-names", "@local," + hostile, "--lhost", "lh`touch " + marker + "`",
                "--ds", "oracle$(touch " + marker + ")").use();
        ORVResource c = cluster();
        assertEquals(1, c.queryChildren());
        assertEquals(List.of(child(5, sim.localNode()), child(5, hostile)), childCalls(c.calls(), 5));
        assertEquals(List.of(child(2, "ORACLE")), childCalls(c.calls(), 2));
        assertFalse(Files.exists(probe.root().resolve("PWNED")));
    }
}
