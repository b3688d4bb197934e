// The pieces of the instance state: how a finding becomes a record, how an
// NFS status text is read, and the HA host address of a node.
#include <cstdlib>
#include <string>

#include "ds_fixture.hpp"
#include "orvadm/ds.h"
#include "platform/root.hpp"

namespace {

// One finding for init_state: the state code of the data service, the instance's own code and
// text, and the code and text the record must hold afterwards.
struct InitCase {
    int ds_code;
    int code;
    const char *text;
    int expect_code;
    const char *expect_text;
};

// A data service at 2 or 6 replaces the instance's finding: {2, 1, "Up"} ends as 2 "Down". At 1,
// and also at 3, the instance's own finding stays. A null text gives 6 "Unknown" even when both
// codes are 1.
TEST(DsInitState, TheDataServicesStateOverridesTheInstances) {
    const InitCase cases[] = {
        {1, 1, "Up", 1, "Up"},         {1, 2, "Down", 2, "Down"},    {1, 6, "Unknown", 6, "Unknown"},
        {1, 2, "Not Ok", 2, "Not Ok"}, {2, 1, "Up", 2, "Down"},      {2, 6, "Unknown", 2, "Down"},
        {6, 1, "Up", 6, "Unknown"},    {6, 2, "Down", 6, "Unknown"}, {1, 1, nullptr, 6, "Unknown"},
        {2, 1, nullptr, 6, "Unknown"}, {3, 1, "Up", 1, "Up"},
    };
    for (const InitCase &c : cases) {
        dstest::State st;
        // The record is zeroed so that its text starts as null, because init_state replaces
        // whatever text a record already holds. It comes from the heap because State's destructor
        // hands it to orvadm_free_state_struct.
        st.rec = static_cast<orvadm_state_t *>(std::calloc(1, sizeof(orvadm_state_t)));
        ASSERT_EQ(init_state(c.ds_code, c.code, c.text, st.rec), 1);
        EXPECT_EQ(st.rec->code, c.expect_code) << c.ds_code << "/" << c.code;
        EXPECT_STREQ(st.rec->text, c.expect_text) << c.ds_code << "/" << c.code;
        // With a null text there is no source pointer to compare; the record then holds "Unknown".
        if (c.text) {
            EXPECT_NE(st.rec->text, c.text);  // a copy
        }
        // Filling the record again replaces its text.
        ASSERT_EQ(init_state(1, 1, "again", st.rec), 1);
        EXPECT_STREQ(st.rec->text, "again");
    }
    EXPECT_EQ(init_state(1, 1, "Up", nullptr), 0);
}

// Only the whole text counts, in any case: "ok" is 1, but "OK  " with trailing blanks and "OKAY"
// are 6. An unreadable text still returns 1 with the state "Unknown"; 0 is kept for null
// arguments.
TEST(DsNfsState, StatusTextsIgnoringCase) {
    struct Case {
        const char *text;
        int code;
        const char *state;
    };
    const Case cases[] = {
        {"OK", 1, "Ok"},          {"ok", 1, "Ok"},        {"Ok", 1, "Ok"},        {"NOTOK", 2, "Not Ok"},
        {"NotOk", 2, "Not Ok"},   {"notok", 2, "Not Ok"}, {"OK  ", 6, "Unknown"}, {" OK", 6, "Unknown"},
        {"NOT OK", 6, "Unknown"}, {"", 6, "Unknown"},     {"OKAY", 6, "Unknown"}, {"\xff", 6, "Unknown"},
    };
    for (const Case &c : cases) {
        dstest::State st;
        st.rec = static_cast<orvadm_state_t *>(std::calloc(1, sizeof(orvadm_state_t)));
        ASSERT_EQ(create_nfs_state(c.text, st.rec), 1) << c.text;
        EXPECT_EQ(st.rec->code, c.code) << c.text;
        EXPECT_STREQ(st.rec->text, c.state) << c.text;
    }
    // A stack record will do here, since both calls must refuse and nothing is released.
    orvadm_state_t rec{};
    EXPECT_EQ(create_nfs_state(nullptr, &rec), 0);
    EXPECT_EQ(create_nfs_state("OK", nullptr), 0);
}

TEST(DsIpAddr, CopiesTheWholeAddressOrNothing) {
    dstest::TempRoot root;
    // The longest address leaves exactly one byte of the buffer for the terminating null; the
    // other is one character longer and cannot fit.
    const std::string longest(ORVADM_IP_ADDR_MAX - 1, 'a'), too_long(ORVADM_IP_ADDR_MAX, 'b');
    root.write("/etc/opt/QTRXcluster/conf/c.cdb",
               "cluster.node.0.hahost: alpha-priv\n"
               "cluster.node.1.hahost: " +
                   longest +
                   "\n"
                   "cluster.node.2.hahost: " +
                   too_long + "\n");
    cdb_handle_t *cdb = cdbopen(orv::rooted("/etc/opt/QTRXcluster/conf/c.cdb").c_str());
    ASSERT_NE(cdb, nullptr);
    struct Case {
        int id;
        const char *addr;  // null: none
    };
    // Node 2 has a key but its value is too long, while nodes 3 and -1 have no key; both failures
    // must look the same to the caller.
    for (Case c :
         {Case{0, "alpha-priv"}, Case{1, longest.c_str()}, Case{2, nullptr}, Case{3, nullptr}, Case{-1, nullptr}}) {
        char buf[ORVADM_IP_ADDR_MAX] = "untouched";
        int got = get_ip_addr(cdb, c.id, buf);
        if (c.addr == nullptr) {
            EXPECT_EQ(got, 0) << c.id;
            EXPECT_STREQ(buf, "untouched") << c.id;  // never a shortened address
        } else {
            EXPECT_EQ(got, 1) << c.id;
            EXPECT_STREQ(buf, c.addr) << c.id;
        }
    }
    char buf[ORVADM_IP_ADDR_MAX];
    EXPECT_EQ(get_ip_addr(nullptr, 0, buf), 0);
    EXPECT_EQ(get_ip_addr(cdb, 0, nullptr), 0);
    cdbclose(cdb);
}

TEST(DsInstanceState, KindFunctionsRefuseMissingArguments) {
    dstest::TempRoot root;
    // One pointer serves all the refused calls, so the null check after them shows that none of
    // them left a record behind.
    orvadm_state_t *st = nullptr;
    EXPECT_EQ(get_dbms_inst_state(nullptr, "ORACLE", "lh1", &st), 0);
    EXPECT_EQ(get_dbms_inst_state("ora1", nullptr, "lh1", &st), 0);
    EXPECT_EQ(get_dbms_inst_state("ora1", "ORACLE", nullptr, &st), 0);
    EXPECT_EQ(get_other_inst_state("m", "lh1", nullptr, &st), 0);
    EXPECT_EQ(get_other_inst_state("m", nullptr, "MAIL", &st), 0);
    EXPECT_EQ(st, nullptr);
    // Capturing starts only here, so that the comparison sees the message of get_nfs_state and
    // nothing printed by the calls above.
    testing::internal::CaptureStdout();
    EXPECT_EQ(get_nfs_state(nullptr, &st), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "dsistate: get_nfs_state(): invalid input args.\n");
    // A type that is no database kind: unknown, without asking anything.
    ASSERT_EQ(get_dbms_inst_state("x", "HTTP", "lh1", &st), 1);
    EXPECT_EQ(st->code, 6);
    EXPECT_STREQ(st->text, "Unknown");
    orvadm_free_state_struct(&st);
    EXPECT_EQ(glue_get_dsi_state("lh1.ORACLE.ora1", nullptr), 0);
}

}  // namespace
