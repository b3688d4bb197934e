// Enumeration of data-service instances and of the logical hosts that carry
// a data service, from database rows, hadsconf files and, for NFS, the
// logical hosts themselves.
#include <string>

#include "ds_fixture.hpp"
#include "orvadm/ds.h"
#include "platform/message.hpp"

namespace {

using dstest::Lines;

constexpr const char *kCcd = "/etc/opt/QTRXcluster/conf/ccd.database";
constexpr const char *kSapFile = "/etc/opt/QTRXdssap/hadsconf";

// The position of the fields depends on the row. HAORACLE and HASYBASE rows have the instance
// third and the logical host fourth; NSHTTP, DNS and NSMAIL rows have them second and third. The
// ora3 row stops before its host and is expected in no list. LOGHOST_DS rows tie a host to a
// service, which may be spelled "oracle" or "ha-oracle".
const char *kRows =
    "LOGHOST:lh1:node1,node2:dg1:lh1-ip\n"
    "LOGHOST_DS:lh1:nfs\n"
    "LOGHOST_DS:lh2:oracle\n"
    "LOGHOST_DS:lh1:ha-oracle\n"
    "LOGHOST_DS:lh3:webserver\n"
    "HAORACLE:x:ora1:lh1:60:30:120:5:scott/tiger:/p:L\n"
    "HAORACLE:x:ora2:lh2:60\n"
    "HAORACLE:x:ora3\n"
    "HAORACLE:x:ora4:LH2:60\n"
    "HASYBASE:x:syb1:lh2\n"
    "NSHTTP:web1:lh1:/opt/http:3:80\n"
    "NSHTTP:web2:lh2:/opt/http:3:81\n"
    "DNS:dns1:lh2:/usr/sbin/named:3:/etc/named\n"
    "NSMAIL:mail1:lh1:3:10:/etc/mail.conf\n";

const char *kSap =
    "INSTANCE\n"
    "\tNAME = sap1\n"
    "\tLOGICAL_HOST = lh1\n"
    "INSTANCE\n"
    "\tNAME = sap2\n"
    "\tLOGICAL_HOST = lh2\n";

// A null lh asks for the instances on all logical hosts. The result and the list are separate
// expectations, since an empty list can go with 1 or with 0.
struct EnumCase {
    const char *ds;
    const char *lh;
    int result;
    Lines expected;
};

TEST(DsInstances, ListedByKindAndLogicalHost) {
    dstest::TempRoot root;
    root.write(kCcd, kRows);
    root.write(kSapFile, kSap);
    // The kind is accepted in either case and under names such as "ha-oracle" or "nshttp", and
    // full names then carry the canonical form, as in lh1.HTTP.web1. Logical hosts keep their
    // case: "lh2" finds ora2 and "LH2" finds ora4. A database kind without rows, such as INFORMIX,
    // succeeds with nothing. NFS on a host that does not carry it returns 0, as do LDAP without
    // its file and kinds that cannot be listed.
    const EnumCase cases[] = {
        {"ORACLE", nullptr, 1, {"3|lh1.ORACLE.ora1|ora1", "3|lh2.ORACLE.ora2|ora2", "3|LH2.ORACLE.ora4|ora4"}},
        {"oracle", "lh2", 1, {"3|lh2.ORACLE.ora2|ora2"}},
        {"ha-oracle", "lh1", 1, {"3|lh1.ORACLE.ora1|ora1"}},
        {"ORACLE", "LH2", 1, {"3|LH2.ORACLE.ora4|ora4"}},
        {"ORACLE", "lh9", 1, {}},
        {"SYBASE", nullptr, 1, {"3|lh2.SYBASE.syb1|syb1"}},
        {"INFORMIX", nullptr, 1, {}},
        {"nshttp", nullptr, 1, {"3|lh1.HTTP.web1|web1", "3|lh2.HTTP.web2|web2"}},
        {"HTTP", "lh1", 1, {"3|lh1.HTTP.web1|web1"}},
        {"DNS", nullptr, 1, {"3|lh2.DNS.dns1|dns1"}},
        {"MAIL", nullptr, 1, {"3|lh1.MAIL.mail1|mail1"}},
        {"NEWS", nullptr, 1, {}},
        {"SAP", nullptr, 1, {"3|lh1.SAP.sap1|sap1", "3|lh2.SAP.sap2|sap2"}},
        {"sap", "lh2", 1, {"3|lh2.SAP.sap2|sap2"}},
        {"NFS", nullptr, 1, {"3|lh1.NFS.lh1|lh1"}},
        {"ha-nfs", "lh1", 1, {"3|lh1.NFS.lh1|lh1"}},
        {"NFS", "lh2", 0, {}},
        {"LDAP", nullptr, 0, {}},  // no hadsconf file of its own
        {"OPS", nullptr, 0, {}},
        {"XPS", nullptr, 0, {}},
        {"SPS", "lh1", 0, {}},
        {"webserver", nullptr, 0, {}},
        {"", nullptr, 0, {}},
        {nullptr, nullptr, 0, {}},
    };
    for (const EnumCase &c : cases) {
        // Both fields can be null, and building a std::string from a null pointer is undefined, so
        // they go through dstest::str.
        std::string label = dstest::str(c.ds) + " on " + dstest::str(c.lh);
        dstest::RsrcList out;
        EXPECT_EQ(glue_get_lh_dsi(c.ds, c.lh, &out.list), c.result) << label;
        EXPECT_EQ(dstest::rsrcs(out.list), c.expected) << label;
        if (c.expected.empty()) {
            // Nothing found means a null list here, even when the call succeeds.
            // init_conf_dsi_prop differs: it hands out an empty array.
            EXPECT_EQ(out.list, nullptr) << label;
        }
    }
}

TEST(DsInstances, RowLimitsAndMalformedRows) {
    struct Case {
        const char *label;
        std::string rows;
        Lines expected;
    };
    std::string many;
    for (int i = 0; i < 120; ++i) many += "HAORACLE:x:ora" + std::to_string(i) + ":lh1\n";
    // An empty field at the end of a row reads as null, while one between two colons reads as "".
    // So "HAORACLE:x:" stops the listing, but "HAORACLE:x::lh1" gives an instance with an empty
    // name. With a null host the full name loses its first part and becomes ORACLE.a. A row that
    // has no host field at all is only skipped, as is one whose full name is too long, here 250 +
    // 11 = 261 characters.
    const Case cases[] = {
        // A row whose instance field is null ends the list.
        {"null instance ends the list", "HAORACLE:x:a:lh1\nHAORACLE:x:\nHAORACLE:x:b:lh1\n", {"3|lh1.ORACLE.a|a"}},
        {"two fields", "HAORACLE:x:a\nHAORACLE:x:b:lh1\n", {"3|lh1.ORACLE.b|b"}},
        {"empty instance name", "HAORACLE:x::lh1\n", {"3|lh1.ORACLE.|"}},
        {"null logical host", "HAORACLE:x:a:\n", {"3|ORACLE.a|a"}},
        {"binary bytes", "HAORACLE:\x01\xff:\xfe:lh\x80\n", {"3|lh\x80.ORACLE.\xfe|\xfe"}},
        {"overlong full name skipped",
         "HAORACLE:x:" + std::string(250, 'n') + ":lh1\nHAORACLE:x:b:lh1\n",
         {"3|lh1.ORACLE.b|b"}},
        {"no rows", "LOGHOST:lh1\n", {}},
    };
    for (const Case &c : cases) {
        dstest::TempRoot root;
        root.write(kCcd, c.rows);
        dstest::RsrcList out;
        EXPECT_EQ(ccd_get_dbms_inst("ORACLE", nullptr, &out.list), 1) << c.label;
        EXPECT_EQ(dstest::rsrcs(out.list), c.expected) << c.label;
    }
    dstest::TempRoot root;
    root.write(kCcd, many);
    dstest::RsrcList out;
    ASSERT_EQ(glue_get_lh_dsi("ORACLE", nullptr, &out.list), 1);
    Lines got = dstest::rsrcs(out.list);
    // Of the 120 rows the first 98 are listed, ora0 to ora97. This limit is one lower than the 99
    // that hold for hadsconf instances and for logical hosts.
    ASSERT_EQ(got.size(), 98u);
    EXPECT_EQ(got.front(), "3|lh1.ORACLE.ora0|ora0");
    EXPECT_EQ(got.back(), "3|lh1.ORACLE.ora97|ora97");
}

TEST(DsInstances, FailWithoutDatabaseOrKey) {
    dstest::TempRoot root;
    dstest::RsrcList out;
    // These three calls run before the database file is written, so they fail for want of the file
    // although their kinds are valid.
    EXPECT_EQ(ccd_get_dbms_inst("ORACLE", nullptr, &out.list), 0);
    EXPECT_EQ(ccd_get_ipro_inst("HTTP", nullptr, &out.list), 0);
    EXPECT_EQ(ccd_get_ds_lh("ORACLE", &out.list), 0);
    root.write(kCcd, kRows);
    EXPECT_EQ(ccd_get_dbms_inst("HTTP", nullptr, &out.list), 0);  // no database key
    // The two row readers do not stand in for each other: each refuses a kind that the other one
    // handles.
    EXPECT_EQ(ccd_get_ipro_inst("ORACLE", nullptr, &out.list), 0);
    EXPECT_EQ(ccd_get_dbms_inst(nullptr, nullptr, &out.list), 0);
    EXPECT_EQ(ccd_get_dbms_inst("ORACLE", nullptr, nullptr), 0);
    EXPECT_EQ(ccd_get_ds_lh(nullptr, &out.list), 0);
    EXPECT_EQ(get_nfs_inst(nullptr, nullptr), 0);
    // None of the failed calls above may have left a list behind.
    EXPECT_EQ(out.list, nullptr);
}

TEST(DsLogicalHosts, CarryingADataService) {
    struct Case {
        const char *ds;
        int result;
        Lines expected;
    };
    dstest::TempRoot root;
    root.write(kCcd, kRows);
    // Hosts follow the order of the LOGHOST_DS rows, which puts lh2 before lh1. Other rows do not
    // count: SYBASE has an instance on lh2 but no LOGHOST_DS row, so its list is empty.
    // "webserver" has such a row and still fails, because it is no known kind.
    const Case cases[] = {
        {"ORACLE", 1, {"6|lh2|lh2", "6|lh1|lh1"}},
        {"nfs", 1, {"6|lh1|lh1"}},
        {"SYBASE", 1, {}},
        {"webserver", 0, {}},
        {nullptr, 0, {}},
    };
    for (const Case &c : cases) {
        dstest::RsrcList out;
        EXPECT_EQ(glue_get_ds_lh(c.ds, &out.list), c.result) << dstest::str(c.ds);
        EXPECT_EQ(dstest::rsrcs(out.list), c.expected) << dstest::str(c.ds);
    }
    // The canonical type name is what the enumerator compares.
    dstest::RsrcList out;
    ASSERT_EQ(ccd_get_ds_lh("oracle", &out.list), 1);
    // The lower-case name matches no row but is no error either. Callers of ccd_get_ds_lh have to
    // pass "ORACLE"; glue_get_ds_lh also takes other spellings, such as "nfs" above.
    EXPECT_EQ(out.list, nullptr);
}

TEST(DsLogicalHosts, LimitAndRepeatedRows) {
    std::string rows = "LOGHOST_DS:lhA:oracle\nLOGHOST_DS:lhA:ORACLE\nLOGHOST_DS::oracle\n";
    // Together with the three rows above this makes 123, more than the 99 that are reported. Three
    // places are taken, which leaves 96 for lh0 to lh95, so index 98 holds lh95.
    for (int i = 0; i < 120; ++i) rows += "LOGHOST_DS:lh" + std::to_string(i) + ":oracle\n";
    dstest::TempRoot root;
    root.write(kCcd, rows);
    dstest::RsrcList out;
    ASSERT_EQ(glue_get_ds_lh("ORACLE", &out.list), 1);
    Lines got = dstest::rsrcs(out.list);
    ASSERT_EQ(got.size(), 99u);
    EXPECT_EQ(got[0], "6|lhA|lhA");
    EXPECT_EQ(got[1], "6|lhA|lhA");  // a host in two rows is reported twice
    EXPECT_EQ(got[2], "6||");        // an empty host field is a (empty) name
    EXPECT_EQ(got[98], "6|lh95|lh95");
}

TEST(DsNfsInstances, NamedByTheirLogicalHost) {
    struct Case {
        const char *rows;
        const char *lh;
        int result;
        Lines expected;
    };
    // The full name would have 130 + 5 + 130 = 265 characters. Both strings have to outlive the
    // cases, which keep only pointers into them.
    const std::string long_lh(130, 'h');
    const std::string long_rows = "LOGHOST_DS:" + long_lh + ":nfs\nLOGHOST_DS:lh1:nfs\n";
    // Finding no instance is a failure for NFS, whereas ccd_get_dbms_inst returns 1 with an empty
    // list. The host that is too long is skipped and lh1 is still listed; when the filter asks for
    // just that host, nothing is left and the result is 0.
    const Case cases[] = {
        {"LOGHOST_DS:lh1:nfs\nLOGHOST_DS:lh2:nfs\n", nullptr, 1, {"3|lh1.NFS.lh1|lh1", "3|lh2.NFS.lh2|lh2"}},
        {"LOGHOST_DS:lh1:nfs\nLOGHOST_DS:lh2:nfs\n", "lh2", 1, {"3|lh2.NFS.lh2|lh2"}},
        {"LOGHOST_DS:lh1:nfs\n", "LH1", 0, {}},
        {"LOGHOST_DS:lh1:oracle\n", nullptr, 0, {}},
        {"", nullptr, 0, {}},
        // lh.NFS.lh would be longer than a full name may be.
        {long_rows.c_str(), nullptr, 1, {"3|lh1.NFS.lh1|lh1"}},
        {long_rows.c_str(), long_lh.c_str(), 0, {}},
    };
    for (const Case &c : cases) {
        dstest::TempRoot root;
        root.write(kCcd, c.rows);
        dstest::RsrcList out;
        EXPECT_EQ(get_nfs_inst(c.lh, &out.list), c.result) << c.rows << dstest::str(c.lh);
        EXPECT_EQ(dstest::rsrcs(out.list), c.expected) << c.rows;
    }
}

}  // namespace
