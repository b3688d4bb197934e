package com.quoin.orv.test;

import static com.quoin.orv.test.DsCalls.answer;
import static com.quoin.orv.test.DsCalls.concat;
import static com.quoin.orv.test.NetSim.FAILED;
import static com.quoin.orv.test.NetSim.NOTHING;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Files;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.extension.RegisterExtension;

/**
 * The properties of a data-service instance (type 3) through the bridge, for
 * every kind: the instance's own rows or hadsconf settings, then the name its
 * data service is registered under (id 7); and the messages of the rows that
 * are missing.
 */
class InstancePropertiesTest {
    static final int DSI = 3;

    static final String SHAPE = """
        {"logical_hosts": [{"name": "lh1", "nfs": true}],
         "data_services": [{"name": "oracle"}, {"name": "ha-sybase"}, {"name": "informix"},
                           {"name": "nshttp"}, {"name": "nsnews"}, {"name": "dns"}, {"name": "nsmail"},
                           {"name": "sap"}, {"name": "nfs"}, {"name": "lotus"}],
         "instances": [
           {"ds": "oracle", "name": "ora1", "lh": "lh1", "fields": {"1": "ORA1"}},
           {"ds": "sybase", "name": "syb1", "lh": "lh1"},
           {"ds": "informix", "name": "inf1", "lh": "lh1"},
           {"ds": "nshttp", "name": "web1", "lh": "lh1"},
           {"ds": "nshttp", "name": "web2", "lh": "lh1", "probe": false},
           {"ds": "dns", "name": "dns1", "lh": "lh1"},
           {"ds": "nsmail", "name": "mail1", "lh": "lh1"},
           {"ds": "nsmail", "name": "mail2", "lh": "lh1", "probe": false, "conf": false},
           {"ds": "sap", "name": "sap1", "lh": "lh1"},
           {"ds": "ldap", "name": "ldap1", "lh": "lh1"}]}""";

    @RegisterExtension
    static final SimClusterExtension sim = SimClusterExtension.shape(SHAPE);

    static String n(String name, String value) {
        return "setProperty(" + name + "|" + name + "|" + value + ")";
    }

    static final List<String> DB_HEAD = List.of("setProperty(10|lh1)", n("Probe cycle", "60"),
        n("Fault probe timeout", "30"), n("Connectivity probe cycle", "120"), n("Restart delay", "5"));

    static final List<String> PROBE = List.of(n("Fault probe program", "/opt/QTRXcluster/bin/probe_%s"),
        n("Probe cycle", "60"), n("Fault probe timeout", "30"), n("Takeover flag", "1"));

    static List<String> probe(String kind) {
        return PROBE.stream().map(p -> p.replace("%s", kind)).toList();
    }

    @Test
    void databaseInstances() {
        assertEquals(answer(1, concat(concat(List.of(n("Name", "ORA1")), DB_HEAD),
                                      List.of(n("User name/password", "dbadmin"),
                                              n("Parameter file name", "/opt/oracle/initora1.ora"),
                                              n("Listener name", "LISTENER"), "setProperty(7|oracle)"))),
                     DsCalls.props(DSI, "lh1.ORACLE.ora1"));
        assertEquals(answer(1, concat(concat(List.of(n("Name", "syb1")), DB_HEAD),
                                      List.of(n("User name/password", "dbadmin"), n("Run file name", "RUN_syb1"),
                                              n("Backup server name", "syb1_back"),
                                              n("Run file for backup server", "RUN_syb1_back"),
                                              "setProperty(7|ha-sybase)"))),
                     DsCalls.props(DSI, "lh1.SYBASE.syb1"));
        assertEquals(answer(1, concat(concat(List.of(n("Name", "inf1")), DB_HEAD),
                                      List.of(n("Monitored data base", "inf1db"), n("Server name", "inf1_srv"),
                                              "setProperty(7|informix)"))),
                     DsCalls.props(DSI, "lh1.INFORMIX.inf1"));
        // The row's instance name must match whole; no row: no message.
        assertEquals(FAILED, DsCalls.props(DSI, "lh1.ORACLE.ora"));
    }

    @Test
    void internetServerInstances() {
        List<String> web = List.of(n("Name", "web1"), "setProperty(10|lh1)",
            n("Base directory of product installation", "/opt/netscape/web1"), n("Retry times", "3"),
            n("Port number", "80"));
        assertEquals(answer(1, concat(concat(web, probe("http")), List.of("setProperty(7|nshttp)"))),
                     DsCalls.props(DSI, "lh1.HTTP.web1"));
        // A missing probe row only removes its properties, after its message.
        List<String> web2 = web.stream().map(p -> p.replace("web1", "web2")).toList();
        assertEquals(answer(1, concat(web2, List.of("setProperty(7|nshttp)",
                                                    "printed Can't get http probe info for instance web2."))),
                     DsCalls.props(DSI, "lh1.HTTP.web2"));
        assertEquals(List.of("=0", "printed Can't get news info for instance news1.",
                             "printed Can't get news probe info for instance news1."),
                     DsCalls.props(DSI, "lh1.NEWS.news1"));
        assertEquals(answer(1, concat(concat(List.of(n("Name", "dns1"), "setProperty(10|lh1)",
                                                     n("Start program path", "/usr/sbin/in.named"),
                                                     n("Retry times", "3"),
                                                     n("Configuration directory", "/etc/named/dns1")),
                                             probe("dns")),
                                      List.of("setProperty(7|dns)"))),
                     DsCalls.props(DSI, "lh1.DNS.dns1"));
    }

    @Test
    void mailInstances() {
        List<String> mail = List.of(n("Name", "mail1"), "setProperty(10|lh1)", n("Retry times", "3"),
            n("Retry interval", "10"), n("Configuration file", "/etc/opt/mail/mail1.conf"));
        List<String> conf = List.of(n("Domain name", "example.com"), n("Post Office", "po1"),
            n("Mail program directory", "/opt/mail/bin"), n("Mailbox directory", "/var/mail"),
            n("User name", "mailadm"), n("MTA universal id", "1001"), n("MTA global id", "2001"),
            n("New user forms", "/opt/mail/forms"), n("???", "x"), n("???", "y"));
        assertEquals(answer(1, concat(concat(concat(mail, probe("mail")), conf), List.of("setProperty(7|nsmail)"))),
                     DsCalls.props(DSI, "lh1.MAIL.mail1"));
        List<String> mail2 = mail.stream().map(p -> p.replace("mail1", "mail2")).toList();
        assertEquals(answer(1, concat(mail2, List.of("setProperty(7|nsmail)",
                                                     "printed Can't get mail probe info for instance mail2.",
                                                     "printed Can't get mail configuration info for instance mail2."))),
                     DsCalls.props(DSI, "lh1.MAIL.mail2"));
    }

    @Test
    void fileBasedAndNfsInstances() {
        List<String> sap = DsCalls.props(DSI, "lh1.SAP.sap1");
        assertEquals(List.of("=1", "setProperty(NAME|Name of the instance|sap1)",
                             "setProperty(LOGICAL_HOST|Logical host|lh1)",
                             "setProperty(PROG|Fault monitor program path|/opt/QTRXdssap/bin/sap_probe)"),
                     sap.subList(0, 4));
        assertEquals("setProperty(7|sap)", sap.get(sap.size() - 1));
        assertEquals(12, sap.size());
        // An instance the file does not hold: the data service's name alone.
        assertEquals(List.of("=1", "setProperty(7|sap)"), DsCalls.props(DSI, "lh1.SAP.sap9"));
        assertEquals(List.of("=1", "setProperty(7|nfs)"), DsCalls.props(DSI, "lh1.NFS.lh1"));
        // LDAP has a file but no DS_INFO row: no registered name, no answer.
        assertEquals(FAILED, DsCalls.props(DSI, "lh1.LDAP.ldap1"));
        // Lotus is registered but has no hadsconf file.
        assertEquals(FAILED, DsCalls.props(DSI, "lh1.LOTUS.l1"));
    }

    @Test
    void namesThatDoNotSplitOrClassifyFail() {
        for (String name : List.of("ORACLE.ora1", "lh1.ORACLE.", "lh1..ora1", "lh1.WEB.w1", "lh1.OPS.o1", "")) {
            assertEquals(FAILED, DsCalls.props(DSI, name), name);
        }
        assertEquals(List.of(), sim.runs());
    }

    @Test
    void aMissingDatabaseFileIsReported() throws Exception {
        NetSim other = NetSim.shape(SHAPE).use();
        Files.delete(other.cluster.root().resolve("etc/opt/QTRXcluster/conf/ccd.database"));
        String path = other.cluster.root() + "/etc/opt/QTRXcluster/conf/ccd.database";
        assertEquals(List.of("=0", "printed " + path + ": HACONFIG: can't open ccd file\r"),
                     DsCalls.props(DSI, "lh1.ORACLE.ora1"));
        assertEquals(List.of("=0", "printed " + path + ": HACONFIG: can't open ccd file\r"),
                     DsCalls.props(DSI, "lh1.HTTP.web1"));
        assertEquals(FAILED, DsCalls.props(DSI, "lh1.NFS.lh1"));  // no registered name to be had
    }

    @Test
    void instancesHaveNoChildrenNorRelations() {
        assertEquals(NOTHING, NetSim.children(DSI, "lh1.ORACLE.ora1"));
        assertEquals(List.of(NOTHING, NOTHING, NOTHING), NetSim.relations(DSI, "lh1.ORACLE.ora1"));
        assertEquals(FAILED, NetSim.childTypes(DSI, "lh1.ORACLE.ora1"));
        assertEquals(FAILED, NetSim.isChild(DSI, "lh1.ORACLE.ora1", 3, "lh1.ORACLE.ora1"));
    }
}
