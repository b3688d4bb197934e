// The shared pieces of the data-service layer: property templates, full
// name splitting, name triples and their resource lists.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/names.hpp"
#include "ds_fixture.hpp"
#include "orvadm/ds.h"

namespace {

using dstest::Lines;

// Makes a template with id 0 whose name and description are the same text. The casts only satisfy
// the char pointers of the record: the strings are literals, so set_prop may read a template but
// must not write to it or free it.
orvadm_prop_t named(const char *text) {
    return {0, const_cast<char *>(text), const_cast<char *>(text), const_cast<char *>("")};
}

struct SetPropCase {
    orvadm_prop_t tmpl;
    const char *value;
    const char *expected;  // "id|name|description|value"
};

// "Has monitor" turns exactly "1" into "Yes" and "0" into "No"; "10" and the empty value pass
// through. "User name/password" keeps what stands before the first slash, so "a/b/c" becomes "a"
// and "/secret" becomes empty. Both names are matched with their case, and a null value stays
// null.
TEST(DsSetProp, CopiesTheTemplateAndMapsTheTwoSpecialNames) {
    const SetPropCase cases[] = {
        {named("Has monitor"), "1", "0|Has monitor|Has monitor|Yes"},
        {named("Has monitor"), "0", "0|Has monitor|Has monitor|No"},
        {named("Has monitor"), "2", "0|Has monitor|Has monitor|2"},
        {named("Has monitor"), "", "0|Has monitor|Has monitor|"},
        {named("Has monitor"), "10", "0|Has monitor|Has monitor|10"},
        {named("Has monitor"), nullptr, "0|Has monitor|Has monitor|<null>"},
        {named("User name/password"), "scott/tiger", "0|User name/password|User name/password|scott"},
        {named("User name/password"), "scott", "0|User name/password|User name/password|scott"},
        {named("User name/password"), "/secret", "0|User name/password|User name/password|"},
        {named("User name/password"), "a/b/c", "0|User name/password|User name/password|a"},
        // Other names keep their values, even ones the special names map.
        {named("Name"), "1", "0|Name|Name|1"},
        {named("Name"), "a/b", "0|Name|Name|a/b"},
        {named("has monitor"), "1", "0|has monitor|has monitor|1"},
        {{9, nullptr, nullptr, const_cast<char *>("")}, "1.1", "9|<null>|<null>|1.1"},
        {{7, nullptr, nullptr, const_cast<char *>("")}, nullptr, "7|<null>|<null>|<null>"},
    };
    for (const SetPropCase &c : cases) {
        dstest::PropList list;
        // props walks the list up to a null entry, so a list allocated for one record must yield
        // exactly one line below.
        ASSERT_EQ(orvadm_alloc_props(&list.list, 1), 1);
        set_prop(&c.tmpl, c.value, list.list[0]);
        EXPECT_EQ(dstest::props(list.list), Lines{c.expected}) << c.expected;
        // Every string is the record's own copy.
        if (list.list[0]->name) {
            EXPECT_NE(list.list[0]->name, c.tmpl.name);
        }
        // A null on either side is left out, as there is no copy to tell from its source.
        if (list.list[0]->value && c.value) {
            EXPECT_NE(list.list[0]->value, c.value);
        }
    }
}

TEST(DsSetProp, IgnoresMissingTemplateOrRecord) {
    orvadm_prop_t rec{};
    // Without a template the record must stay as it was, here with a null value.
    set_prop(nullptr, "x", &rec);
    EXPECT_EQ(rec.value, nullptr);
    orvadm_prop_t tmpl = named("Name");
    set_prop(&tmpl, "x", nullptr);  // must not crash
}

struct NamesCase {
    const char *full;
    bool ok;
    const char *first, *second, *third;
};

// The third part takes everything after the second dot, further dots included: "p.q.r.s" gives
// "p", "q" and "r.s". Each of the three parts must be non-empty, so "p..r" and "p.q." fail.
TEST(DsGetNames, SplitsAtTheFirstTwoDots) {
    const NamesCase cases[] = {
        {"lh1.ORACLE.ora1", true, "lh1", "ORACLE", "ora1"},
        {"lh1.NFS.lh1", true, "lh1", "NFS", "lh1"},
        {"p.q.r.s", true, "p", "q", "r.s"},
        {"a.b.c", true, "a", "b", "c"},
        {"lh1.SAP.inst.with..dots", true, "lh1", "SAP", "inst.with..dots"},
        {"p..r", false, nullptr, nullptr, nullptr},
        {".q.r", false, nullptr, nullptr, nullptr},
        {"p.q.", false, nullptr, nullptr, nullptr},
        {"pq", false, nullptr, nullptr, nullptr},
        {"lh1.NFS", false, nullptr, nullptr, nullptr},
        {"..", false, nullptr, nullptr, nullptr},
        {".", false, nullptr, nullptr, nullptr},
        {"", false, nullptr, nullptr, nullptr},
        {"ORACLE", false, nullptr, nullptr, nullptr},
    };
    for (const NamesCase &c : cases) {
        // The pointers start at a value that is neither null nor a real string, so finding null
        // after a failure proves that get_names cleared all three.
        char *a = reinterpret_cast<char *>(1), *b = a, *d = a;
        int got = get_names(c.full, &a, &b, &d);
        EXPECT_EQ(got, c.ok ? 1 : 0) << c.full;
        if (c.ok) {
            EXPECT_STREQ(a, c.first) << c.full;
            EXPECT_STREQ(b, c.second) << c.full;
            EXPECT_STREQ(d, c.third) << c.full;
        } else {
            EXPECT_EQ(a, nullptr) << c.full;
            EXPECT_EQ(b, nullptr) << c.full;
            EXPECT_EQ(d, nullptr) << c.full;
        }
        // On success the three strings belong to the caller. After a failure they are null, which
        // free ignores, so one line serves both outcomes.
        std::free(a), std::free(b), std::free(d);
    }
    // These pointers stay uninitialised, so only the return values are looked at and nothing is
    // freed.
    char *a, *b, *d;
    EXPECT_EQ(get_names(nullptr, &a, &b, &d), 0);
    EXPECT_EQ(get_names("a.b.c", nullptr, &b, &d), 0);
}

// A triple array built from literals; null members stay null.
class Triples {
public:
    using Rows = std::vector<std::array<const char *, 3>>;
    // Each triple and each string gets its own heap block, because free_full_names releases them
    // one by one and could not be given literals.
    explicit Triples(const Rows &rows) {
        for (const auto &r : rows) {
            auto *t = static_cast<full_name_t *>(std::calloc(1, sizeof(full_name_t)));
            t->lh_name = r[0] ? strdup(r[0]) : nullptr;
            t->ds_name = r[1] ? strdup(r[1]) : nullptr;
            t->inst_name = r[2] ? strdup(r[2]) : nullptr;
            slots_.push_back(t);
        }
        // The closing null entry is where free_full_names and set_resources stop; without it they
        // would run past the end of the vector.
        slots_.push_back(nullptr);
    }
    // Releases the triples; the vector itself frees only its slots. A test may have called
    // free_full_names on data() before, since that leaves null entries and this call then finds
    // nothing.
    ~Triples() { free_full_names(slots_.data()); }
    full_name_t **data() { return slots_.data(); }

private:
    // Owns the triples through plain pointers, with a null entry last.
    std::vector<full_name_t *> slots_;
};

// The record's name joins the parts that are present and its label is the instance name. A null
// part vanishes together with its dot: a null host gives "ORACLE.ora1", not ".ORACLE.ora1".
TEST(DsSetResources, NamesRecordsFromTheTriples) {
    struct Case {
        Triples::Rows triples;
        int type;
        Lines expected;
    };
    // With "lh1.ORACLE." in front this makes 261 characters, over the limit of 255.
    const std::string long_inst(250, 'i');
    const Case cases[] = {
        {{{"lh1", "ORACLE", "ora1"}}, 3, {"3|lh1.ORACLE.ora1|ora1"}},
        {{{nullptr, nullptr, "lh2"}}, 6, {"6|lh2|lh2"}},
        {{{nullptr, "ORACLE", "ora1"}}, 3, {"3|ORACLE.ora1|ora1"}},
        {{{"lh1", nullptr, "ora1"}}, 3, {"3|lh1.ora1|ora1"}},
        {{{"lh1", "SAP", "sap1"}, {"lh2", "SAP", "sap2"}}, 3, {"3|lh1.SAP.sap1|sap1", "3|lh2.SAP.sap2|sap2"}},
        // A triple without an instance name ends the list.
        {{{"lh1", "ORACLE", "a"}, {"lh1", "ORACLE", nullptr}, {"lh1", "ORACLE", "b"}}, 3, {"3|lh1.ORACLE.a|a"}},
        {{{"lh1", "ORACLE", nullptr}, {"lh1", "ORACLE", "b"}}, 3, {}},
        {{}, 3, {}},
        // An empty instance name is a name.
        {{{"lh1", "HTTP", ""}}, 3, {"3|lh1.HTTP.|"}},
        // Too long a full name is passed over, the rest is reported.
        {{{"lh1", "ORACLE", long_inst.c_str()}, {"lh1", "ORACLE", "ok"}}, 3, {"3|lh1.ORACLE.ok|ok"}},
    };
    for (const Case &c : cases) {
        Triples t(c.triples);
        dstest::RsrcList out;
        // If set_resources left this address in place, both rsrcs and the destructor of the list
        // would follow it.
        out.list = reinterpret_cast<orvadm_rsrc_t **>(8);  // must be overwritten
        ASSERT_EQ(set_resources(t.data(), c.type, &out.list), 1);
        EXPECT_EQ(dstest::rsrcs(out.list), c.expected);
        // rsrcs returns no lines for a null list and for an empty one alike, so the null pointer
        // needs a check of its own.
        if (c.expected.empty()) {
            EXPECT_EQ(out.list, nullptr);
        }
    }
}

TEST(DsSetResources, FullNameLimitIsInclusive) {
    // lh1. + ORACLE. = 11 characters; 244 more make exactly 255.
    const std::string fits(244, 'x'), over(245, 'x');
    // The second triple comes to 256 characters and is passed over, which leaves a count of 1.
    Triples t(Triples::Rows{{"lh1", "ORACLE", fits.c_str()}, {"lh1", "ORACLE", over.c_str()}});
    dstest::RsrcList out;
    ASSERT_EQ(set_resources(t.data(), 3, &out.list), 1);
    ASSERT_EQ(orvadm_get_rsrcs_count(out.list), 1);
    EXPECT_EQ(std::strlen(out.list[0]->name), 255u);
}

TEST(DsSetResources, RejectsNullArguments) {
    Triples t(Triples::Rows{{"a", "b", "c"}});
    orvadm_rsrc_t **list = nullptr;
    EXPECT_EQ(set_resources(nullptr, 3, &list), 0);
    EXPECT_EQ(set_resources(t.data(), 3, nullptr), 0);
}

// The second triple has only null members but is itself a real entry, so the release must go on
// past it to the null entry that ends the array.
TEST(DsFreeFullNames, ReleasesUpToTheNullEntryAndNullsThem) {
    Triples t(Triples::Rows{{"a", "b", "c"}, {nullptr, nullptr, nullptr}});
    full_name_t **names = t.data();
    free_full_names(names);
    EXPECT_EQ(names[0], nullptr);
    EXPECT_EQ(names[1], nullptr);
    free_full_names(names);  // nothing left: harmless
    free_full_names(nullptr);
}

// The limit asked for is itself capped at 99: a limit of 500 with 200 names offered keeps 99, a
// limit of 98 keeps 98, and a limit of 0 keeps none.
TEST(DsNameTriples, HoldsToItsLimitAndRefusesOverlongNames) {
    struct Case {
        std::size_t limit;
        int offered;
        std::size_t kept;
    };
    const Case cases[] = {{98, 120, 98}, {99, 120, 99}, {99, 5, 5}, {500, 200, 99}, {0, 3, 0}};
    for (const Case &c : cases) {
        orv::ds::NameTriples names(c.limit);
        for (int i = 0; i < c.offered; ++i) {
            // Numbered names show which ones were kept: with a limit of 98 the last label must be
            // i97, so the first ones offered stay and the later ones are dropped.
            std::string inst = "i" + std::to_string(i);
            names.add("lh", "ORACLE", std::string_view(inst));
        }
        EXPECT_EQ(names.size(), c.kept) << c.limit;
        dstest::RsrcList out;
        ASSERT_EQ(names.to_resources(3, &out.list), 1);
        ASSERT_EQ(orvadm_get_rsrcs_count(out.list), static_cast<int>(c.kept));
        if (c.kept > 0) {
            EXPECT_STREQ(out.list[c.kept - 1]->label, ("i" + std::to_string(c.kept - 1)).c_str());
        }
    }
    orv::ds::NameTriples names(98);
    // At 300 characters this is over the limit by itself, whether it stands as the instance or as
    // the host.
    const std::string over(300, 'y');
    EXPECT_EQ(names.add("lh", "ORACLE", std::string_view(over)), orv::ds::NameTriples::Added::kRefused);
    EXPECT_EQ(names.add(std::string_view(over), std::nullopt, "x"), orv::ds::NameTriples::Added::kRefused);
    EXPECT_EQ(names.size(), 0u);  // refused ones do not count against the limit
    // A missing instance name is no reason to refuse a triple.
    EXPECT_EQ(names.add("lh", "ORACLE", std::nullopt), orv::ds::NameTriples::Added::kYes);
}

// An absent part drops its dot, while an empty part keeps it: three empty parts give "..", three
// absent ones an empty string. That empty string is still a value; a name of 256 characters gives
// no value at all, and one of 255 is the longest that does.
TEST(DsFullName, JoinsThePresentParts) {
    using orv::ds::full_name;
    const std::string z255(255, 'z'), z256(256, 'z');
    EXPECT_EQ(full_name("a", "b", "c"), "a.b.c");
    EXPECT_EQ(full_name(std::nullopt, std::nullopt, "c"), "c");
    EXPECT_EQ(full_name("a", std::nullopt, "c"), "a.c");
    EXPECT_EQ(full_name("", "", ""), "..");
    EXPECT_EQ(full_name(std::nullopt, std::nullopt, std::nullopt), "");
    EXPECT_FALSE(full_name(std::string_view(z256), std::nullopt, std::nullopt));
    EXPECT_TRUE(full_name(std::string_view(z255), std::nullopt, std::nullopt));
}

}  // namespace
