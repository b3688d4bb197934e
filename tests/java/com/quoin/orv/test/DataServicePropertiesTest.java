package com.quoin.orv.test;

import static com.quoin.orv.test.NetSim.FAILED;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;

/**
 * The registration properties of a data service (type 2) through the
 * bridge: 26 of them from its six rows, in order, and none at all when one
 * of the rows is missing.
 */
class DataServicePropertiesTest {
    static final int DS = 2;

    static final List<String> ROWS =
        List.of("DS_INFO", "DS_METHOD_PATH", "DS_NM_PATH", "DS_FM_PATH", "DS_DEPSVC_LIST", "DS_PKG_LIST");

    static String shape(String extra) {
        return """
            {"data_services": [
              {"name": "oracle", "version": "8.1.6", "base": "/opt/ora", "depends": ["nfs", "dns"],
               "packages": ["QTRXora", "QTRXorau"]},
              {"name": "nsnews", "monitor": false, "version": "2.0", "base": "/opt/news"}%s]}"""
            .formatted(extra);
    }

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape(shape(""));

    static List<String> named(String name, String value) {
        return List.of("setProperty(" + name + "|" + name + "|" + value + ")");
    }

    static List<String> oracle() {
        String m = "/opt/ora/bin/";
        return List.of("=1",
            "setProperty(7|oracle)", "setProperty(Has monitor|Has monitor|Yes)", "setProperty(9|8.1.6)",
            "setProperty(Base directory path|Base directory path|/opt/ora)",
            "setProperty(15|" + m + "start)", "setProperty(26|60)", "setProperty(16|" + m + "stop)",
            "setProperty(27|60)", "setProperty(19|" + m + "abort)", "setProperty(30|30)",
            "setProperty(17|" + m + "start_net)", "setProperty(28|60)", "setProperty(18|" + m + "stop_net)",
            "setProperty(29|60)", "setProperty(20|" + m + "abort_net)", "setProperty(31|30)",
            "setProperty(23|" + m + "fm_init)", "setProperty(34|30)", "setProperty(21|" + m + "fm_start)",
            "setProperty(32|30)", "setProperty(22|" + m + "fm_stop)", "setProperty(33|30)",
            "setProperty(Fault monitor check path|Fault monitor check path|" + m + "fm_check)",
            "setProperty(Fault monitor check timeout|Fault monitor check timeout|10)",
            "setProperty(Dependeny list|Dependeny list|nfs,dns)", "setProperty(8|QTRXora,QTRXorau)");
    }

    @Test
    void twentySixPropertiesInTheOrderOfTheRows() {
        assertEquals(27, oracle().size());
        assertEquals(oracle(), NetSim.props(DS, "ORACLE"));
        // Rows are chosen by data-service type: any name of the same type.
        assertEquals(oracle(), NetSim.props(DS, "ha-oracle"));
        List<String> news = NetSim.props(DS, "NEWS");
        assertEquals(27, news.size());
        assertEquals("setProperty(7|nsnews)", news.get(1));
        assertEquals("setProperty(Has monitor|Has monitor|No)", news.get(2));
        // No dependencies: the field is null, sent as an empty string.
        assertEquals("setProperty(Dependeny list|Dependeny list|)", news.get(25));
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void aMissingRowLeavesNoPropertiesAtAll() {
        for (String missing : ROWS) {
            List<String> rows = new java.util.ArrayList<>(ROWS);
            rows.remove(missing);
            String rowsJson = "[" + String.join(", ", rows.stream().map(r -> "\"" + r + "\"").toList()) + "]";
            NetSim.shape(shape(", {\"name\": \"sybase\", \"rows\": " + rowsJson + "}")).use();
            assertEquals(FAILED, NetSim.props(DS, "SYBASE"), missing);
            assertEquals(oracle(), NetSim.props(DS, "ORACLE"), missing);
        }
        assertEquals(FAILED, NetSim.props(DS, "INFORMIX"));  // no rows at all
        assertEquals(FAILED, NetSim.props(DS, "webserver"));
    }
}
