#include <gtest/gtest.h>

#include <cstring>

#include "orvadm/records.h"

TEST(Records, CountOfNullAndEmptyLists) {
    EXPECT_EQ(orvadm_get_props_count(nullptr), 0);
    orvadm_prop_t **list = nullptr;
    ASSERT_EQ(orvadm_alloc_props(&list, 0), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(orvadm_get_props_count(list), 0);
    orvadm_free_props(&list);
    EXPECT_EQ(list, nullptr);
}
