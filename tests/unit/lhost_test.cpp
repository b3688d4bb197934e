// The logical host provider: state, properties, primaries, current primary
// and affiliates from the rows of the configuration database.
#include <optional>
#include <string>

#include "core/lhost.hpp"
#include "ds_fixture.hpp"
#include "orvadm/ds.h"
#include "orvadm/providers.h"
#include "platform/root.hpp"

namespace {

using dstest::Lines;

constexpr const char *kCcd = "/etc/opt/QTRXcluster/conf/ccd.database";
constexpr int kType = ORVADM_TYPE_LHOST;

// code and text are compared only where result is 1; the failing cases fill them with 0 and null.
struct StateCase {
    const char *label;
    const char *rows;
    const char *host;
    int result;
    int code;
    const char *text;
};

// The LOGHOST_MSTATE flag decides first: 0, an empty flag or one that is no number means
// maintenance, with or without a master. Any other number means up if the LOGHOST_CM row has a
// master field, even an empty one, and down if the field or the row is missing. Without a flag
// field there is no state at all. Host names match whole, so rows of lh10 say nothing about lh1.
TEST(LhostState, MaintenanceUpOrDown) {
    const StateCase cases[] = {
        {"maintenance", "LOGHOST_MSTATE:lh1:0\nLOGHOST_CM:lh1:node1\n", "lh1", 1, 2, "Maintenance mode"},
        {"maintenance without master", "LOGHOST_MSTATE:lh1:0\n", "lh1", 1, 2, "Maintenance mode"},
        {"no number is 0", "LOGHOST_MSTATE:lh1:off\nLOGHOST_CM:lh1:node1\n", "lh1", 1, 2, "Maintenance mode"},
        {"empty flag is 0", "LOGHOST_MSTATE:lh1:\nLOGHOST_CM:lh1:node1\n", "lh1", 1, 2, "Maintenance mode"},
        {"up", "LOGHOST_MSTATE:lh1:1\nLOGHOST_CM:lh1:node1\n", "lh1", 1, 1, "Up"},
        {"any other number", "LOGHOST_MSTATE:lh1:7\nLOGHOST_CM:lh1:node2\n", "lh1", 1, 1, "Up"},
        {"empty master still up", "LOGHOST_MSTATE:lh1:1\nLOGHOST_CM:lh1:\n", "lh1", 1, 1, "Up"},
        {"down without master row", "LOGHOST_MSTATE:lh1:1\n", "lh1", 1, 3, "Down"},
        {"down without master field", "LOGHOST_MSTATE:lh1:1\nLOGHOST_CM:lh1\n", "lh1", 1, 3, "Down"},
        {"master of another host", "LOGHOST_MSTATE:lh1:1\nLOGHOST_CM:lh10:node1\n", "lh1", 1, 3, "Down"},
        {"rows of the host only", "LOGHOST_MSTATE:lh10:0\nLOGHOST_MSTATE:lh1:1\nLOGHOST_CM:lh1:n\n", "lh1", 1, 1, "Up"},
        {"no maintenance row", "LOGHOST_CM:lh1:node1\n", "lh1", 0, 0, nullptr},
        {"no maintenance field", "LOGHOST_MSTATE:lh1\n", "lh1", 0, 0, nullptr},
        {"no name", "LOGHOST_MSTATE:lh1:1\n", nullptr, 0, 0, nullptr},
    };
    for (const StateCase &c : cases) {
        // A new root for each case, so no rows are left over from the one before.
        dstest::TempRoot root;
        root.write(kCcd, c.rows);
        dstest::State st;
        EXPECT_EQ(orvadm_get_lhost_state(kType, c.host, &st.rec), c.result) << c.label;
        if (c.result == 1) {
            // ASSERT, because the next lines read the record.
            ASSERT_NE(st.rec, nullptr) << c.label;
            EXPECT_EQ(st.rec->code, c.code) << c.label;
            EXPECT_STREQ(st.rec->text, c.text) << c.label;
        }
    }
    dstest::TempRoot empty;
    dstest::State st;
    EXPECT_EQ(orvadm_get_lhost_state(kType, "lh1", &st.rec), 0);  // no database
}

// rows only points at text owned by the test, which must outlive the table.
struct PropsCase {
    const char *label;
    const char *rows;
    int result;
    Lines expected;  // id|value, <null> for an absent value
};

// Gives the properties as "id|value" lines in list order and checks on the way that each name is
// null. A null list gives no lines.
Lines id_values(orvadm_prop_t **list) {
    Lines out;
    for (orvadm_prop_t **p = list; p && *p; ++p) {
        EXPECT_EQ((*p)->name, nullptr);
        out.push_back(std::to_string((*p)->id) + "|" + dstest::str((*p)->value));
    }
    return out;
}

TEST(LhostProps, AddressesDefaultMasterAndDiskGroups) {
    // Shared by the cases: two full rows, one with an empty address, and one that ends before the
    // name field.
    const char *ips = "LOGIP:x:y:10.0.0.1:lh1-a\nLOGIP:x:y:10.0.0.2:lh1-b\nLOGIP:x:y::lh1-c\nLOGIP:x:y:10.9.9.9\n";
    auto with_ips = [&](const char *loghost) { return std::string(loghost) + ips; };
    const std::string two = with_ips("LOGHOST:lh1:node1,node2,node3:dg1,dg2:lh1-a,lh1-b\n");
    const std::string one = with_ips("LOGHOST:lh1:node1:dg1:lh1-b\n");
    // lh1-a has an address but lh1-z has no row; one unknown name fails the whole query instead of
    // being left out.
    const std::string missing = with_ips("LOGHOST:lh1:node1:dg1:lh1-a,lh1-z\n");
    // An address that is present but empty is no failure: the property has an empty value.
    const std::string empty_addr = with_ips("LOGHOST:lh1:node1:dg1:lh1-c\n");
    // A missing field 4 gives a null address and still succeeds, unlike a missing field 2 or 3.
    // The blank after the comma is kept and another is added, hence two blanks in "dg1,  dg2".
    const std::string no_ips = with_ips("LOGHOST:lh1:node1,node2:dg1, dg2\n");
    const std::string no_groups = with_ips("LOGHOST:lh1:node1\n");
    const std::string no_nodes = with_ips("LOGHOST:lh1\n");
    const std::string other = with_ips("LOGHOST:lh10:node1:dg1:lh1-a\n");
    const PropsCase cases[] = {
        {"two addresses", two.c_str(), 1, {"35|10.0.0.1, 10.0.0.2", "2|node1", "12|dg1, dg2"}},
        {"one address", one.c_str(), 1, {"35|10.0.0.2", "2|node1", "12|dg1"}},
        {"a name without address", missing.c_str(), 0, {}},
        {"an empty address", empty_addr.c_str(), 1, {"35|", "2|node1", "12|dg1"}},
        {"no field 4", no_ips.c_str(), 1, {"35|<null>", "2|node1", "12|dg1,  dg2"}},
        {"no field 3", no_groups.c_str(), 0, {}},
        {"no field 2", no_nodes.c_str(), 0, {}},
        {"no row of the host", other.c_str(), 0, {}},
    };
    for (const PropsCase &c : cases) {
        dstest::TempRoot root;
        root.write(kCcd, c.rows);
        dstest::PropList out;
        EXPECT_EQ(orvadm_get_lhost_props(kType, "lh1", &out.list), c.result) << c.label;
        if (c.result == 1) {
            EXPECT_EQ(id_values(out.list), c.expected) << c.label;
        }
    }
}

TEST(LhostProps, GetIpaddrMatchesTheLogicalIpName) {
    dstest::TempRoot root;
    root.write(kCcd, "LOGIP:a:b:10.1.1.1:web\nLOGIP:a:b:10.1.1.2:web2\nLOGIP:a:b:10.1.1.3\n");
    // cdbopen takes a plain file path, so the test maps it into the temporary root itself; the
    // provider queries take no path.
    cdb_handle_t *db = cdbopen(orv::rooted(kCcd).c_str());
    ASSERT_NE(db, nullptr);
    struct Case {
        const char *name;
        const char *addr;
    };
    // The name must match whole: "web" does not take web2's row and "we" finds nothing. The third
    // row has no name field, so neither its address nor an empty name finds it.
    for (Case c : {Case{"web", "10.1.1.1"}, Case{"web2", "10.1.1.2"}, Case{"we", nullptr}, Case{"10.1.1.3", nullptr},
                   Case{"", nullptr}}) {
        char *got = get_ipaddr(db, c.name);
        EXPECT_EQ(dstest::str(got), dstest::str(c.addr)) << c.name;
        // The address is an allocated copy that the caller frees; for the names not found this
        // frees null, which does nothing.
        std::free(got);
    }
    // A null name or a null handle gives null and does not crash.
    EXPECT_EQ(get_ipaddr(db, nullptr), nullptr);
    EXPECT_EQ(get_ipaddr(nullptr, "web"), nullptr);
    cdbclose(db);
}

// The node list is split at each comma and empty parts are kept as resources with an empty name:
// "node1," gives two and ",,n" three. A row without the node field, or no row for the host, fails.
TEST(LhostPrimaries, NodesOfTheNodeList) {
    struct Case {
        const char *rows;
        int result;
        Lines expected;
    };
    const Case cases[] = {
        {"LOGHOST:lh1:node1,node2,node3:dg1:ip\n", 1, {"5|node1|<null>", "5|node2|<null>", "5|node3|<null>"}},
        {"LOGHOST:lh1:node1,:dg1:ip\n", 1, {"5|node1|<null>", "5||<null>"}},
        {"LOGHOST:lh1:,,n:dg1\n", 1, {"5||<null>", "5||<null>", "5|n|<null>"}},
        {"LOGHOST:lh1:node1\n", 1, {"5|node1|<null>"}},
        {"LOGHOST:lh1\n", 0, {}},
        {"LOGHOST:lh2:node1\n", 0, {}},
    };
    for (const Case &c : cases) {
        dstest::TempRoot root;
        root.write(kCcd, c.rows);
        dstest::RsrcList out;
        EXPECT_EQ(orvadm_get_lhost_primaries(kType, "lh1", &out.list), c.result) << c.rows;
        // Compared after a failure too, where the list must show no resources.
        EXPECT_EQ(dstest::rsrcs(out.list), c.expected) << c.rows;
    }
}

// A host without a master is a success with no record, while an empty master field gives a record
// with an empty name.
TEST(LhostCurrentPrimary, TheCurrentMasterOrNone) {
    struct Case {
        const char *rows;
        const char *master;  // null: no record
    };
    const Case cases[] = {
        {"LOGHOST_CM:lh1:node2\n", "node2"}, {"LOGHOST_CM:lh10:node2\nLOGHOST_CM:lh1:node1\n", "node1"},
        {"LOGHOST_CM:lh1:\n", ""},           {"LOGHOST_CM:lh1\n", nullptr},
        {"LOGHOST:lh1:node1\n", nullptr},
    };
    for (const Case &c : cases) {
        dstest::TempRoot root;
        root.write(kCcd, c.rows);
        // Starts at an address that is not null, so a null afterwards proves that the query wrote
        // it. The ASSERT on the result stops the test before this made-up address could be read or
        // freed.
        orvadm_rsrc_t *r = reinterpret_cast<orvadm_rsrc_t *>(8);
        ASSERT_EQ(orvadm_get_lhost_current_primary(kType, "lh1", &r), 1) << c.rows;
        if (c.master == nullptr) {
            EXPECT_EQ(r, nullptr) << c.rows;
        } else {
            ASSERT_NE(r, nullptr) << c.rows;
            EXPECT_EQ(r->type, ORVADM_TYPE_CNODE);
            EXPECT_STREQ(r->name, c.master);
        }
        orvadm_free_rsrc_struct(&r);
    }
    // Without a database the query fails, unlike a database that merely has no master row.
    dstest::TempRoot empty;
    orvadm_rsrc_t *r = nullptr;
    EXPECT_EQ(orvadm_get_lhost_current_primary(kType, "lh1", &r), 0);  // no database
}

// The state and master as values, as the data-service layer asks for them:
// each the answer the export makes a record of.
TEST(LhostCore, StateAndMasterAreTheExportsAnswers) {
    struct Case {
        const char *label;
        const char *rows;
        // No value means that the host has no state; text is then not looked at.
        std::optional<int> code;
        const char *text;
        std::optional<std::string> master;
    };
    const Case cases[] = {
        {"maintenance", "LOGHOST_MSTATE:lh1:0\nLOGHOST_CM:lh1:node1\n", 2, "Maintenance mode", "node1"},
        {"up", "LOGHOST_MSTATE:lh1:1\nLOGHOST_CM:lh10:node2\nLOGHOST_CM:lh1:node1\n", 1, "Up", "node1"},
        {"empty master", "LOGHOST_MSTATE:lh1:1\nLOGHOST_CM:lh1:\n", 1, "Up", ""},
        {"down", "LOGHOST_MSTATE:lh1:1\nLOGHOST_CM:lh1\n", 3, "Down", std::nullopt},
        {"no maintenance row", "LOGHOST_CM:lh1:node2\n", std::nullopt, nullptr, "node2"},
    };
    for (const Case &c : cases) {
        dstest::TempRoot root;
        root.write(kCcd, c.rows);
        std::optional<orv::lhost::State> st = orv::lhost::state("lh1");
        // Guards the reads below: past this point st and c.code both have a value or both have
        // none.
        ASSERT_EQ(st.has_value(), c.code.has_value()) << c.label;
        dstest::State rec;
        ASSERT_EQ(orvadm_get_lhost_state(kType, "lh1", &rec.rec), st ? 1 : 0) << c.label;
        if (st) {
            EXPECT_EQ(st->code, *c.code) << c.label;
            EXPECT_EQ(st->text, c.text) << c.label;
            EXPECT_EQ(rec.rec->code, st->code) << c.label;
            EXPECT_EQ(rec.rec->text, st->text) << c.label;
        }
        // Asked apart from the state: without a maintenance row there is no state, but the master
        // is still node2.
        EXPECT_EQ(orv::lhost::master("lh1"), c.master) << c.label;
        orvadm_rsrc_t *r = nullptr;
        ASSERT_EQ(orvadm_get_lhost_current_primary(kType, "lh1", &r), 1) << c.label;
        // No record becomes nullopt, so it stays different from a record with an empty name.
        EXPECT_EQ(r ? std::optional<std::string>(r->name) : std::nullopt, c.master) << c.label;
        orvadm_free_rsrc_struct(&r);
    }
    dstest::TempRoot empty;  // no database: nothing either way
    EXPECT_EQ(orv::lhost::state("lh1").has_value(), false);
    EXPECT_EQ(orv::lhost::master("lh1"), std::nullopt);
}

// rows is an owned string here, since the table builds its rows by joining pieces.
struct AffCase {
    const char *label;
    std::string rows;
    int result;
    Lines expected;
};

// Each LOGHOST_DS row of lh1 names a service, and the service's instances on lh1 are listed, in
// the order of those rows. For nshttp, nfs and ha-oracle that is web1, then the NFS instance named
// after the host itself, then ora1 and ora2. A row with an unknown service or none is skipped, but
// a service whose instances cannot be asked for fails the query, even after http has given web1.
TEST(LhostAffiliates, InstancesOfTheDataServicesOfThisHostOnly) {
    // Rows of lh10 are mixed in with names that begin like lh1's; ora10 and web10 must not show up
    // in an answer.
    const std::string instances =
        "HAORACLE:x:ora1:lh1\nHAORACLE:x:ora10:lh10\nHAORACLE:x:ora2:lh1\n"
        "NSHTTP:web1:lh1:/opt:3:80\nNSHTTP:web10:lh10:/opt:3:80\n";
    const AffCase cases[] = {
        // lh10's row names lh1 inside it but is not a row of lh1.
        {"exact host field",
         "LOGHOST_DS:lh10:oracle\nLOGHOST_DS:lh1:oracle\n" + instances,
         1,
         {"3|lh1.ORACLE.ora1|ora1", "3|lh1.ORACLE.ora2|ora2"}},
        {"a failing row of another host",
         "LOGHOST_DS:lh10:sap\nLOGHOST_DS:lh1:http\n" + instances,
         1,
         {"3|lh1.HTTP.web1|web1"}},
        {"in row order",
         "LOGHOST_DS:lh1:nshttp\nLOGHOST_DS:lh1:nfs\nLOGHOST_DS:lh1:ha-oracle\n" + instances,
         1,
         {"3|lh1.HTTP.web1|web1", "3|lh1.NFS.lh1|lh1", "3|lh1.ORACLE.ora1|ora1", "3|lh1.ORACLE.ora2|ora2"}},
        {"not a data service",
         "LOGHOST_DS:lh1:webserver\nLOGHOST_DS:lh1\nLOGHOST_DS:lh1:http\n" + instances,
         1,
         {"3|lh1.HTTP.web1|web1"}},
        // The SAP hadsconf file is missing: asking for its instances fails.
        {"a failing data service", "LOGHOST_DS:lh1:http\nLOGHOST_DS:lh1:sap\n" + instances, 0, {}},
        {"parallel kind fails", "LOGHOST_DS:lh1:ops\n", 0, {}},
        {"a host name prefix", "LOGHOST_DS:lh:oracle\n" + instances, 1, {}},
        {"no rows", instances, 1, {}},
    };
    for (const AffCase &c : cases) {
        dstest::TempRoot root;
        root.write(kCcd, c.rows);
        dstest::RsrcList out;
        EXPECT_EQ(orvadm_get_lhost_affiliates(kType, "lh1", &out.list), c.result) << c.label;
        EXPECT_EQ(dstest::rsrcs(out.list), c.expected) << c.label;
    }
}

// The outputs start at values the queries would not leave (a count of 5, address 8), so 0 and null
// afterwards show that they were written.
TEST(LhostOthers, NoChildrenAndNothingIsAChild) {
    dstest::TempRoot root;
    root.write(kCcd, "LOGHOST:lh1:node1:dg1:ip\n");
    int count = 5;
    int types[20] = {};
    EXPECT_EQ(orvadm_get_lhost_child_types(kType, "lh1", &count, types), 1);
    EXPECT_EQ(count, 0);
    orvadm_rsrc_t **list = reinterpret_cast<orvadm_rsrc_t **>(8);
    EXPECT_EQ(orvadm_get_lhost_children(kType, "lh1", &list), 1);
    EXPECT_EQ(list, nullptr);
    // Set again because the call before has already cleared it.
    list = reinterpret_cast<orvadm_rsrc_t **>(8);
    EXPECT_EQ(orvadm_get_lhost_poss_mastered(kType, "lh1", &list), 1);
    EXPECT_EQ(list, nullptr);
    // node1 stands in the host's own LOGHOST row and 5 is the node type, yet the answer is still
    // no. The label is set to null as well, so a caller does not keep an old pointer.
    for (int child_type : {1, 3, 5, 6}) {
        char *label = reinterpret_cast<char *>(8);
        EXPECT_EQ(orvadm_is_lhost_child(kType, "lh1", child_type, "node1", &label), 0);
        EXPECT_EQ(label, nullptr);
    }
}

}  // namespace
