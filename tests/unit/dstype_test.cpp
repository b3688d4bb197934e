/*
 * Checks how a free text is reduced to a data-service type from a fixed table, and how the
 * upper-case helper copies its input. The classification is tested by value first, then by
 * pointer, as its results are entries of the table and must not be freed. The copies of
 * str_toupper belong to the caller.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "orvadm/dstype.h"

namespace {

struct Case {
    const char *input;
    const char *type;  // null: no data-service type
};

// Table order decides, not the place in the text: "dns_nfs" and "nfs-dns" both give DNS.
TEST(DsType, ClassifiesByEarliestTableEntryFound) {
    const Case cases[] = {
        {"", nullptr},
        {"ha-oracle", "ORACLE"},
        {"Oracle", "ORACLE"},
        {"ORACLE", "ORACLE"},
        {"nshttp", "HTTP"},
        {"nsnews", "NEWS"},
        {"nsldap", "LDAP"},
        {"sap_oracle", "ORACLE"},
        {"dns_nfs", "DNS"},
        {"nfs-dns", "DNS"},
        {"MAIL_DNS", "MAIL"},
        {"webserver", nullptr},
        {"lh1.SYBASE.s1", "SYBASE"},
        {"informix", "INFORMIX"},
        {"tivoli", "TIVOLI"},
        {"xps", "XPS"},
        {"QTRXcluster.ha.oracle", "ORACLE"},
        {"\xff\xfe", nullptr},
    };
    for (const Case &c : cases) {
        const char *got = get_ds_type(c.input);
        if (c.type == nullptr) {
            EXPECT_EQ(got, nullptr) << c.input;
        } else {
            ASSERT_NE(got, nullptr) << c.input;
            EXPECT_STREQ(got, c.type) << c.input;
        }
    }
    EXPECT_EQ(get_ds_type(nullptr), nullptr);
}

TEST(DsType, ReturnsTheTablesOwnConstantString) {
    for (const ds_type_t &t : ds_types) {
        EXPECT_EQ(get_ds_type(t.name), t.name);  // canonical names map to themselves
    }
    // Compares pointers: different texts of one type share one string.
    EXPECT_EQ(get_ds_type("x-oracle"), get_ds_type("ORACLE-y"));
    EXPECT_EQ(ds_types[7].code, 7);
    EXPECT_STREQ(ds_types[14].name, "SPS");
}

TEST(DsType, StrToupperCopies) {
    char *copy = nullptr;
    ASSERT_EQ(str_toupper("abC-9", &copy), 1);
    EXPECT_STREQ(copy, "ABC-9");
    std::free(copy);
    ASSERT_EQ(str_toupper("", &copy), 1);
    EXPECT_STREQ(copy, "");
    std::free(copy);
}

}  // namespace
