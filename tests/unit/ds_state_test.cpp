// The state of a data service from its DS_STATE row.
#include <string>

#include "ds_fixture.hpp"
#include "orvadm/ds.h"

namespace {

// The fixed path of the database; TempRoot.write places it under the temporary root.
constexpr const char *kCcd = "/etc/opt/QTRXcluster/conf/ccd.database";
// Printed when the row has a flag field that is neither "1" nor "0". A row without that field, or
// no row at all, fails silently.
constexpr const char *kNotFound = "ORV:: glue_get_ds_state: ds state code is not found.\n";

// When result is 0, code and text are not compared and the record must be null.
struct StateCase {
    const char *label;
    const char *rows;
    const char *ds;
    int result;
    int code;
    const char *text;
    const char *printed;
};

// Both the name asked for and the name in the row are compared by data-service type, so "HA-NFS"
// finds the row "NFS" and "ORACLE" finds "oracle_ops". The first row of the type decides alone:
// after "oracle:2" the good row "oracle:1" is not tried.
TEST(DsState, FromTheFirstRowOfTheDataService) {
    const char *rows = "DS_STATE:ORACLE:1\nDS_STATE:NFS:0\n";
    const StateCase cases[] = {
        {"on", rows, "oracle", 1, 1, "Up", ""},
        {"off", rows, "HA-NFS", 1, 2, "Down", ""},
        {"resource name", rows, "ORACLE", 1, 1, "Up", ""},
        {"row by type", "DS_STATE:oracle_ops:1\n", "ORACLE", 1, 1, "Up", ""},
        {"first row counts", "DS_STATE:oracle:0\nDS_STATE:ORACLE:1\n", "ORACLE", 1, 2, "Down", ""},
        {"other rows passed", "DS_STATE:nomatch:1\nDS_STATE::1\nDS_STATE:sybase:1\nDS_STATE:oracle:0\n", "ORACLE", 1, 2,
         "Down", ""},
        {"extra fields", "DS_STATE:oracle:1:extra\n", "ORACLE", 1, 1, "Up", ""},
        {"leading blank", "DS_STATE:oracle: 1\n", "ORACLE", 0, 0, nullptr, kNotFound},
        {"other flag", "DS_STATE:oracle:2\nDS_STATE:oracle:1\n", "ORACLE", 0, 0, nullptr, kNotFound},
        {"empty flag", "DS_STATE:oracle::\n", "ORACLE", 0, 0, nullptr, kNotFound},
        {"trailing colon", "DS_STATE:oracle:\n", "ORACLE", 0, 0, nullptr, kNotFound},
        {"no flag field", "DS_STATE:oracle\nDS_STATE:oracle:1\n", "ORACLE", 0, 0, nullptr, ""},
        {"no row", rows, "SYBASE", 0, 0, nullptr, ""},
        {"not a data service", rows, "webserver", 0, 0, nullptr, ""},
        {"no name", rows, nullptr, 0, 0, nullptr, ""},
        {"binary", "DS_STATE:\xff\x01oracle\x80:1\n", "ORACLE", 1, 1, "Up", ""},
    };
    for (const StateCase &c : cases) {
        // A new root for each case keeps the rows of one case out of the next.
        dstest::TempRoot root;
        root.write(kCcd, c.rows);
        dstest::State st;
        st.rec = reinterpret_cast<orvadm_state_t *>(8);  // must be overwritten
        testing::internal::CaptureStdout();
        int got = glue_get_ds_state(c.ds, &st.rec);
        // This also ends the capture, so it has to come before the ASSERT below, which may leave
        // the test early.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.label;
        EXPECT_EQ(got, c.result) << c.label;
        if (c.result == 1) {
            ASSERT_NE(st.rec, nullptr) << c.label;
            EXPECT_EQ(st.rec->code, c.code) << c.label;
            EXPECT_STREQ(st.rec->text, c.text) << c.label;
        } else {
            EXPECT_EQ(st.rec, nullptr) << c.label;
        }
    }
}

TEST(DsState, FailsWithoutDatabase) {
    dstest::TempRoot root;
    dstest::State st;
    EXPECT_EQ(glue_get_ds_state("ORACLE", &st.rec), 0);
    EXPECT_EQ(st.rec, nullptr);
    // With the row in place, the null output pointer is the only reason left for the call to fail.
    root.write(kCcd, "DS_STATE:oracle:1\n");
    EXPECT_EQ(glue_get_ds_state("ORACLE", nullptr), 0);
}

// Any code here other than 1 and 2 reads "Unknown", including 0 and negative ones.
TEST(DsState, TextsOfTheCodes) {
    struct Case {
        int code;
        const char *text;
    };
    for (Case c : {Case{1, "Up"}, Case{2, "Down"}, Case{3, "Unknown"}, Case{6, "Unknown"}, Case{0, "Unknown"},
                   Case{-1, "Unknown"}}) {
        EXPECT_STREQ(get_i18n_state_str(2, c.code), c.text) << c.code;
        EXPECT_STREQ(get_i18n_state_str(99, c.code), c.text) << c.code;  // the kind is not looked at
    }
    EXPECT_EQ(get_i18n_state_str(2, 1), get_i18n_state_str(2, 1));  // a constant text
}

}  // namespace
