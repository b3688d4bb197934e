/*
 * Exercises the record lists of the C interface, the builders that fill them, and two small
 * lookups: a bit test and the default child types. A list is an array of pointers to heap records
 * that ends in a null pointer, and the records own their strings. The tests obtain a list from an
 * alloc call or from a builder's hand_over, read it by count and index, then pass its address to
 * the matching free call, which also nulls the caller's pointer. Both lookups are checked through
 * their C form and their orv form.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/bits.hpp"
#include "orvadm/records.h"
#include "util/answers.hpp"
#include "util/native_util.hpp"

namespace {

// A null list counts as empty. Asking for zero records still allocates an array holding just the
// terminator, so an empty list stays distinct from no list at all.
TEST(Records, CountOfNullAndEmptyLists) {
    EXPECT_EQ(orvadm_get_props_count(nullptr), 0);
    EXPECT_EQ(orvadm_get_states_count(nullptr), 0);
    EXPECT_EQ(orvadm_get_rsrcs_count(nullptr), 0);
    orvadm_prop_t **list = nullptr;
    ASSERT_EQ(orvadm_alloc_props(&list, 0), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(orvadm_get_props_count(list), 0);
    orvadm_free_props(&list);
    EXPECT_EQ(list, nullptr);
}

// Growing a list of 3 by 2 must keep records 0 to 2, put the new ones at 3 and 4, and move the
// terminator to index 5.
TEST(Records, AllocAppendsZeroFilledRecordsBehindTheExistingOnes) {
    orvadm_rsrc_t **list = nullptr;
    ASSERT_EQ(orvadm_alloc_rsrcs(&list, 3), 1);
    for (int i = 0; i < 3; ++i) {
        // Non-zero marks in the old records show whether the second call overwrites them. The
        // names are heap copies because freeing the list frees them too.
        list[i]->type = i + 1;
        list[i]->name = strdup("n");
    }
    // The pointer array may be replaced when it grows, but the records stay where they are, so a
    // record pointer taken earlier remains valid.
    orvadm_rsrc_t *first = list[0];
    ASSERT_EQ(orvadm_alloc_rsrcs(&list, 2), 1);
    EXPECT_EQ(orvadm_get_rsrcs_count(list), 5);
    EXPECT_EQ(list[0], first);
    EXPECT_EQ(list[2]->type, 3);
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(list[i]->type, 0);
        EXPECT_EQ(list[i]->name, nullptr);
        EXPECT_EQ(list[i]->label, nullptr);
    }
    EXPECT_EQ(list[5], nullptr);
    orvadm_free_rsrcs(&list);
    EXPECT_EQ(list, nullptr);

    orvadm_state_t **states = nullptr;
    ASSERT_EQ(orvadm_alloc_states(&states, 2), 1);
    EXPECT_EQ(orvadm_get_states_count(states), 2);
    EXPECT_EQ(states[1]->code, 0);
    EXPECT_EQ(states[1]->text, nullptr);
    orvadm_free_states(&states);
    EXPECT_EQ(states, nullptr);
}

TEST(Records, FreeToleratesNullReferencesListsAndStrings) {
    orvadm_free_props(nullptr);
    orvadm_free_states(nullptr);
    orvadm_free_rsrcs(nullptr);
    orvadm_prop_t **none = nullptr;
    orvadm_free_props(&none);
    EXPECT_EQ(none, nullptr);
    orvadm_free_prop_struct(nullptr);
    orvadm_prop_t *rec = nullptr;
    orvadm_free_prop_struct(&rec);
    // calloc makes every string pointer null. With malloc the free call would be handed garbage
    // pointers.
    rec = static_cast<orvadm_prop_t *>(calloc(1, sizeof(orvadm_prop_t)));
    orvadm_free_prop_struct(&rec);  // all strings null: frees only the record
    EXPECT_EQ(rec, nullptr);
    orvadm_state_t *st = static_cast<orvadm_state_t *>(calloc(1, sizeof(orvadm_state_t)));
    st->text = strdup("Up");
    orvadm_free_state_struct(&st);
    EXPECT_EQ(st, nullptr);
    orvadm_rsrc_t *r = static_cast<orvadm_rsrc_t *>(calloc(1, sizeof(orvadm_rsrc_t)));
    // Here name stays null while label is set, so each string has to be handled on its own.
    r->label = strdup("only a label");
    orvadm_free_rsrc_struct(&r);
    EXPECT_EQ(r, nullptr);
}

// Bits -1, 31 and 100 answer 0 whatever the value. Even -1, which has all its bits set, gives 0
// for bit 31 but 1 for bit 8.
TEST(Records, BitTest) {
    struct {
        int value, bit, expected;
    } cases[] = {
        {0x1FF, 8, 1}, {0x1FF, 9, 0}, {8, 3, 1}, {8, 4, 0},   {-1, -1, 0},          {-1, 8, 1},
        {0x100, 8, 1}, {1, 0, 1},     {0, 0, 0}, {-1, 31, 0}, {0x7FFFFFFF, 100, 0},
    };
    // The C form must return exactly 1, not the masked value: 0x1FF with bit 8 gives 1, not 256.
    for (auto &c : cases) EXPECT_EQ(orvadm_is_bit_set(c.value, c.bit), c.expected) << c.value << " bit " << c.bit;
    for (auto &c : cases) EXPECT_EQ(orv::is_bit_set(c.value, c.bit), c.expected == 1) << c.value << " bit " << c.bit;
}

TEST(Records, DefaultChildTypes) {
    int count = 7;
    int types[20] = {};
    types[0] = 99;
    EXPECT_EQ(orvadm_get_child_types(2, "ORACLE", &count, types), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(types[0], 3);
    for (int type : {3, 9, 13, 0, 42}) {
        // The previous round left count at 0, so without this reset a call that never wrote count
        // would still pass.
        count = 7;
        types[0] = 99;
        EXPECT_EQ(orvadm_get_child_types(type, nullptr, &count, types), 1);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(types[0], 99) << "the array is left untouched";
    }
}

// The rule itself, as a value: a data service has its instances, every
// other type (a node, an instance, an unknown number) none.
TEST(Records, DefaultChildTypesRule) {
    struct Case {
        int type;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {ORVADM_TYPE_DS, {ORVADM_TYPE_DS_INSTANCE}},
        {ORVADM_TYPE_DS_INSTANCE, {}},
        {0, {}},
        {9, {}},
        {13, {}},
        {-1, {}},
        {42, {}},
    };
    for (const Case &c : cases) {
        // A span has no equality operator, so its elements are copied into a vector to compare
        // them.
        std::span<const int> got = orv::default_child_types(c.type);
        EXPECT_EQ(std::vector<int>(got.begin(), got.end()), c.expected) << "type " << c.type;
    }
}

// Without an array a data service answers no types; without a count the
// answer is 1 and nothing is written.
TEST(Records, DefaultChildTypesWithoutArrayOrCount) {
    int count = 7;
    EXPECT_EQ(orvadm_get_child_types(ORVADM_TYPE_DS, "ORACLE", &count, nullptr), 1);
    EXPECT_EQ(count, 0);
    int types[2] = {99, 99};
    EXPECT_EQ(orvadm_get_child_types(ORVADM_TYPE_DS, "ORACLE", nullptr, types), 1);
    EXPECT_EQ(types[0], 99) << "the array is left untouched";
}

TEST(Answers, BuildersHandOverOnlyCompleteLists) {
    orvadm_rsrc_t **out = nullptr;
    {
        // The builder is destroyed at the end of this scope, before out is read. Records it still
        // owned would by then be freed.
        orv::RsrcList list;
        ASSERT_TRUE(list.add(5, std::string_view("node1"), std::string_view("Node one")));
        ASSERT_TRUE(list.add(6, nullptr, "label only"));
        EXPECT_EQ(list.hand_over(&out), 1);
        EXPECT_EQ(list.size(), 0) << "the builder no longer owns it";
    }
    ASSERT_EQ(orvadm_get_rsrcs_count(out), 2);
    EXPECT_STREQ(out[0]->name, "node1");
    EXPECT_STREQ(out[0]->label, "Node one");
    EXPECT_EQ(out[1]->name, nullptr);
    EXPECT_STREQ(out[1]->label, "label only");
    orvadm_free_rsrcs(&out);

    orv::RsrcList empty;
    ASSERT_EQ(empty.hand_over(&out), 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], nullptr);
    orvadm_free_rsrcs(&out);
    orv::RsrcList none;
    // With the second argument true, an empty builder yields a null list instead of one holding
    // just the terminator, and the call still returns 1.
    ASSERT_EQ(none.hand_over(&out, true), 1);
    EXPECT_EQ(out, nullptr);
}

TEST(Answers, LongListsAreBuiltWhole) {
    // Status output of any length becomes one list: 50,000 records, in
    // order, every string its own copy.
    orv::RsrcList list;
    // The name comes from a temporary string that dies with the statement, so the builder has to
    // copy it.
    for (int i = 0; i < 50000; ++i) ASSERT_TRUE(list.add(11, "n" + std::to_string(i), std::string_view("g")));
    orvadm_rsrc_t **out = nullptr;
    ASSERT_EQ(list.hand_over(&out), 1);
    ASSERT_EQ(orvadm_get_rsrcs_count(out), 50000);
    EXPECT_STREQ(out[49999]->name, "n49999");
    // Every label was added from the same literal, so differing addresses prove one copy per
    // record.
    EXPECT_NE(out[0]->label, out[1]->label);
    orvadm_free_rsrcs(&out);
}

TEST(Answers, PropertiesAndStates) {
    orvadm_prop_t **props = nullptr;
    orv::PropList list;
    ASSERT_TRUE(list.add(ORVADM_PROP_HA_HOST, "node1-priv"));
    // A named property carries id 0 and its name, while add stores the id and leaves the name
    // null. The explicit length 3 keeps the NUL inside the view.
    ASSERT_TRUE(list.add_named("Dependeny list", "???", std::string_view("a\0b", 3)));
    ASSERT_EQ(list.hand_over(&props), 1);
    ASSERT_EQ(orvadm_get_props_count(props), 2);
    EXPECT_EQ(props[0]->id, 37);
    EXPECT_EQ(props[0]->name, nullptr);
    EXPECT_STREQ(props[0]->value, "node1-priv");
    EXPECT_EQ(props[1]->id, 0);
    EXPECT_STREQ(props[1]->name, "Dependeny list");
    EXPECT_STREQ(props[1]->value, "a") << "a NUL in the text ends the C string";
    orvadm_free_props(&props);

    // An absent value stays null; an empty one is the empty string.
    ASSERT_TRUE(list.add(ORVADM_PROP_NET_IF_TYPE, std::nullopt));
    ASSERT_TRUE(list.add(ORVADM_PROP_VOLUME_MANAGER, std::optional<std::string>()));
    ASSERT_TRUE(list.add(ORVADM_PROP_HA_HOST, std::optional<std::string>("")));
    ASSERT_EQ(list.hand_over(&props), 1);
    // hand_over left the builder empty and reusable, so this second list has three records, not
    // five.
    ASSERT_EQ(orvadm_get_props_count(props), 3);
    EXPECT_EQ(props[0]->id, ORVADM_PROP_NET_IF_TYPE);
    EXPECT_EQ(props[0]->value, nullptr);
    EXPECT_EQ(props[1]->value, nullptr);
    EXPECT_STREQ(props[2]->value, "");
    orvadm_free_props(&props);

    orvadm_state_t *state = nullptr;
    ASSERT_EQ(orv::make_state(&state, ORVADM_STATE_UP, "Up"), 1);
    EXPECT_EQ(state->code, 1);
    EXPECT_STREQ(state->text, "Up");
    orvadm_free_state_struct(&state);
    // Leaving out the text gives a null pointer, not an empty string.
    ASSERT_EQ(orv::make_state(&state, ORVADM_STATE_UNKNOWN), 1);
    EXPECT_EQ(state->text, nullptr);
    orvadm_free_state_struct(&state);
}

}  // namespace
