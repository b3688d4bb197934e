// The event map: line splitting, the loader's rules (comments, fields,
// patterns that do not compile, lines without a pattern, the 1000 slots),
// lookups and release.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "event/event_map.hpp"
#include "event/id_traits.hpp"
#include "event/syslog_decoder.hpp"
#include "orvadm/events.h"
#include "temp_tree.hpp"

namespace {

using orv::event::MapLine;

TEST(EventMapSplit, FieldsAndPattern) {
    struct Case {
        std::string line;
        int fields;
        std::string prefix, number, pattern;
    } cases[] = {
        {"", 0, "", "", ""},
        {"\t\t", 0, "", "", ""},
        {"one", 1, "one", "", "one"},
        {"a\tb", 2, "a", "b", "b"},
        {"QTRXcluster.vlk.vlkd\t\t\t1001\t\t(x)$0", 3, "QTRXcluster.vlk.vlkd", "1001", "(x)$0"},
        {"\t\tlead\t7\tpat", 3, "lead", "7", "pat"},
        {"a\tb\tignored\tpat tern", 4, "a", "b", "pat tern"},
        {"a\tb\tpat\t\t", 3, "a", "b", "pat\t\t"},  // trailing tabs stay with the pattern
        {"a b\tc d\te f", 3, "a b", "c d", "e f"},  // spaces belong to the fields
        {"a\tb\t x", 3, "a", "b", " x"},
    };
    for (const Case &c : cases) {
        MapLine m = orv::event::split_map_line(c.line);
        EXPECT_EQ(m.fields, c.fields) << c.line;
        EXPECT_EQ(std::string(m.prefix), c.prefix) << c.line;
        EXPECT_EQ(std::string(m.number), c.number) << c.line;
        EXPECT_EQ(std::string(m.pattern), c.pattern) << c.line;
    }
}

class EventMapTest : public testing::Test {
protected:
    void SetUp() override { orv::event::free_map(); }
    void TearDown() override { orv::event::free_map(); }

    // Loads the map text; answers the result and what the loader printed.
    int load(const std::string &text, std::string *printed = nullptr) {
        std::string path = tree.write("eventmap.dat", text);
        testing::internal::CaptureStdout();
        int rc = orv::event::load_map(path);
        std::string out = testing::internal::GetCapturedStdout();
        if (printed != nullptr) *printed = out;
        return rc;
    }

    std::string pattern_of(const char *id) {
        const SyslogRE *e = getRE(tSyslogRE, id);
        return e != nullptr ? e->sRE : "<none>";
    }

    orv::test::TempTree tree;
};

TEST_F(EventMapTest, CommentsAndBlankLinesLoadNothing) {
    std::string printed;
    EXPECT_EQ(load("# a comment\n\n\t\n#\tx\ty\tz\none\n", &printed), 0);
    EXPECT_EQ(nSyslogRECount, 0);
    EXPECT_EQ(printed, "");
}

TEST_F(EventMapTest, EntriesByIdInFileOrder) {
    ASSERT_EQ(load("QTRXcluster.vlk.vlkd\t\t\t1001\t\tadapter ([0-9]+)$0\n"
                   "a.b\t2\tignored\tfourth (x)$1\n"
                   " #not a comment\t3\tp\n"
                   "dup\t1\tfirst\n"
                   "dup\t1\tsecond\n"
                   "tabs\t1\ttrail\t\t\n"
                   "last\t9\tno line end"),
              0);
    EXPECT_EQ(nSyslogRECount, 7);
    EXPECT_EQ(pattern_of("QTRXcluster.vlk.vlkd.1001"), "adapter ([0-9]+)$0");
    EXPECT_EQ(pattern_of("a.b.2"), "fourth (x)$1");
    EXPECT_EQ(pattern_of(" #not a comment.3"), "p");
    EXPECT_EQ(pattern_of("dup.1"), "first");
    EXPECT_EQ(pattern_of("tabs.1"), "trail\t\t");
    EXPECT_EQ(pattern_of("last.9"), "no line end");
    EXPECT_EQ(pattern_of("QTRXcluster.vlk.vlkd"), "<none>");
    EXPECT_EQ(pattern_of("qtrxcluster.vlk.vlkd.1001"), "<none>");  // ids are case-sensitive
    EXPECT_EQ(getRE(tSyslogRE, nullptr), nullptr);
    EXPECT_EQ(getRE(nullptr, "dup.1"), nullptr);
    EXPECT_EQ(orv::event::find_entry(std::string("dup.1\0x", 7)), nullptr);
    const SyslogRE *e = getRE(tSyslogRE, "dup.1");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->sType, "dup.1");
    EXPECT_NE(e->pCompiledRE, nullptr);
}

TEST_F(EventMapTest, PatternThatDoesNotCompileTakesAnEmptySlot) {
    std::string printed;
    ASSERT_EQ(load("bad\t1\t(unclosed\n"
                   "bad\t1\tgood\n"
                   "other\t2\t[z-a]\n",
                   &printed),
              0);
    EXPECT_EQ(nSyslogRECount, 3);
    EXPECT_EQ(tSyslogRE[0], nullptr);
    EXPECT_EQ(tSyslogRE[2], nullptr);
    EXPECT_EQ(pattern_of("bad.1"), "good");  // the slot that failed is passed over
    EXPECT_EQ(pattern_of("other.2"), "<none>");
    EXPECT_EQ(printed,
              "ORV:: SyslogDecoderImpl: incorrect RE: Type = bad.1, RE = (unclosed\n"
              "ORV:: SyslogDecoderImpl: incorrect RE: Type = other.2, RE = [z-a]\n");
}

TEST_F(EventMapTest, LineWithoutPatternTakesNoSlotAndIsReported) {
    std::string printed;
    ASSERT_EQ(load("id\t1\n"
                   "id\t1\tpattern\n",
                   &printed),
              0);
    EXPECT_EQ(nSyslogRECount, 1);
    EXPECT_EQ(pattern_of("id.1"), "pattern");
    EXPECT_EQ(printed, "ORV:: SyslogDecoderImpl: no RE: Type = id.1\n");
}

TEST_F(EventMapTest, EntriesBeyondTheLastSlotAreDroppedWithOneMessage) {
    std::string text;
    for (int i = 0; i < ORVADM_SYSLOG_RE_SLOTS + 5; ++i)
        text += "id\t" + std::to_string(i) + "\tp" + std::to_string(i) + "\n";
    text += "late\t1\t(bad\n";  // dropped too: not compiled, no message of its own
    std::string printed;
    ASSERT_EQ(load(text, &printed), 0);
    EXPECT_EQ(nSyslogRECount, ORVADM_SYSLOG_RE_SLOTS);
    EXPECT_EQ(pattern_of("id.999"), "p999");
    EXPECT_EQ(pattern_of("id.1000"), "<none>");
    EXPECT_EQ(printed, "ORV:: SyslogDecoderImpl: event map full, 6 entries dropped\n");

    // A second load into a full table drops everything it reads.
    ASSERT_EQ(load("more\t1\tx\n", &printed), 0);
    EXPECT_EQ(nSyslogRECount, ORVADM_SYSLOG_RE_SLOTS);
    EXPECT_EQ(printed, "ORV:: SyslogDecoderImpl: event map full, 1 entries dropped\n");
}

TEST_F(EventMapTest, SecondLoadAppendsAndReleaseEmptiesTheTable) {
    ASSERT_EQ(load("id\t1\tfirst load\n"), 0);
    ASSERT_EQ(load("id\t1\tsecond load\nnew\t1\tn\n"), 0);
    EXPECT_EQ(nSyslogRECount, 3);
    EXPECT_EQ(pattern_of("id.1"), "first load");
    EXPECT_EQ(pattern_of("new.1"), "n");
    orv::event::free_map();
    EXPECT_EQ(nSyslogRECount, 0);
    EXPECT_EQ(pattern_of("id.1"), "<none>");
    for (SyslogRE *slot : tSyslogRE) ASSERT_EQ(slot, nullptr);
    ASSERT_EQ(load("id\t1\tafter release\n"), 0);
    EXPECT_EQ(nSyslogRECount, 1);
    EXPECT_EQ(pattern_of("id.1"), "after release");
}

TEST_F(EventMapTest, LookupsFollowTheTableAsItStands) {
    ASSERT_EQ(load("a\t1\tx[\nb\t1\tfirst b\na\t1\tsecond a\nb\t1\tsecond b\n"), 0);
    EXPECT_EQ(pattern_of("a.1"), "second a") << "the empty slot of a bad pattern is passed over";
    EXPECT_EQ(pattern_of("b.1"), "first b");
    EXPECT_EQ(pattern_of("c.1"), "<none>");
    // Another table is searched as it is, in slot order.
    SyslogRE *other[ORVADM_SYSLOG_RE_SLOTS] = {tSyslogRE[3], tSyslogRE[1]};
    EXPECT_STREQ(getRE(other, "b.1")->sRE, "second b");
    // The exported table changed behind the loader: the lookup still finds
    // what the table holds.
    std::swap(tSyslogRE[1], tSyslogRE[3]);
    EXPECT_EQ(pattern_of("b.1"), "second b");
    std::swap(tSyslogRE[1], tSyslogRE[3]);
    EXPECT_EQ(pattern_of("b.1"), "first b");
}

TEST_F(EventMapTest, MissingOrUnreadableFileLeavesTheTable) {
    ASSERT_EQ(load("id\t1\tkept\n"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(orv::event::load_map(tree.path("no-such-file")), -1);
    tree.write("dir/x", "");
    EXPECT_EQ(orv::event::load_map(tree.path("dir")), -1);  // opens, but cannot be read
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(nSyslogRECount, 1);
    EXPECT_EQ(pattern_of("id.1"), "kept");
}

TEST_F(EventMapTest, LongLinesAreCutAndTheirTailIsNoLine) {
    // The whole line is 1023 bytes with its line end: kept entire.
    std::string fits = "id\t1\t" + std::string(1023 - 5 - 1, 'a');
    // Longer: the first 1023 bytes are the line; the tail, which looks like
    // an entry, is dropped with the rest.
    std::string longer = "id\t2\t" + std::string(1100, 'b') + "\tplanted\t1\tx";
    ASSERT_EQ(load(fits + "\n" + longer + "\nafter\t1\ty\n"), 0);
    EXPECT_EQ(nSyslogRECount, 3);
    EXPECT_EQ(pattern_of("id.1"), std::string(1023 - 5 - 1, 'a'));
    EXPECT_EQ(pattern_of("id.2"), std::string(1023 - 5, 'b'));
    EXPECT_EQ(pattern_of("planted.1"), "<none>");
    EXPECT_EQ(pattern_of("after.1"), "y");
}

// A record as C code makes one: every field from malloc, no pattern.
SyslogRE *c_record(const char *type) {
    auto *e = static_cast<SyslogRE *>(std::calloc(1, sizeof(SyslogRE)));
    e->sType = strdup(type);
    e->sRE = strdup("put there by C code");
    return e;
}

// Whatever C code does to the exported table after a load, the lookup
// answers what a scan of the table as it stands answers.
TEST_F(EventMapTest, LookupAnswersAsTheScanAfterCCodeChangedTheTable) {
    const char *map = "a\t1\tfirst a\nbad\t1\tx[\nb\t1\tfirst b\na\t1\tsecond a\n";  // slot 1 is empty
    struct Case {
        const char *change;
        void (*apply)();
        const char *id;
        const char *pattern;
    } cases[] = {
        {"a record added behind the loaded ones", [] { tSyslogRE[nSyslogRECount++] = c_record("new.1"); }, "new.1",
         "put there by C code"},
        {"a record of a new id put into an empty slot", [] { tSyslogRE[1] = c_record("new.1"); }, "new.1",
         "put there by C code"},
        {"a record put into the empty slot before the first of its id", [] { tSyslogRE[1] = c_record("b.1"); }, "b.1",
         "put there by C code"},
        {"the first record of an id moved behind the second", [] { std::swap(tSyslogRE[0], tSyslogRE[3]); }, "a.1",
         "second a"},
        {"the first record of an id removed",
         [] {
             std::free(tSyslogRE[0]->sType);
             std::free(tSyslogRE[0]->sRE);
             std::free(tSyslogRE[0]->pCompiledRE);
             std::free(tSyslogRE[0]);
             tSyslogRE[0] = nullptr;
         },
         "a.1", "second a"},
        {"the count lowered", [] { nSyslogRECount = 3; }, "a.1", "first a"},
        {"the count lowered past the id", [] { nSyslogRECount = 2; }, "b.1", "<none>"},
        {"an id changed in place", [] { std::strcpy(tSyslogRE[0]->sType, "c.1"); }, "a.1", "second a"},
    };
    for (const Case &c : cases) {
        orv::event::free_map();
        std::string printed;
        ASSERT_EQ(load(map, &printed), 0);
        int count = nSyslogRECount;
        c.apply();
        EXPECT_EQ(pattern_of(c.id), c.pattern) << c.change;
        // The records are the table's again: nothing is lost or freed twice.
        if (nSyslogRECount < count) nSyslogRECount = count;
    }
}

// The traits of an id come with its entry, whether the index answers or the
// table is scanned: the rule of the id and the data-service type of its
// prefix, as traits_of works them out of the id.
TEST_F(EventMapTest, TraitsComeWithTheEntryFromTheIndexAndFromAScan) {
    const char *map = "QTRXcluster.vlk.vlkd\t1001\tscid\nQTRXcluster.ha.Oracle\t7\tora\nplain\t1\tplain\n";
    struct Case {
        const char *id, *pattern;
        orv::event::Rule rule;
        const char *type;
    } cases[] = {
        {"QTRXcluster.vlk.vlkd.1001", "scid", orv::event::Rule::scid_name, nullptr},
        {"QTRXcluster.ha.Oracle.7", "ora", orv::event::Rule::none, "ORACLE"},
        {"plain.1", "plain", orv::event::Rule::none, nullptr},
    };
    for (bool scanned : {false, true}) {
        orv::event::free_map();
        ASSERT_EQ(load(map), 0);
        if (scanned) tSyslogRE[nSyslogRECount++] = c_record("new.1");  // the index no longer serves
        for (const Case &c : cases) {
            orv::event::IdTraits traits;
            traits.rule = orv::event::Rule::loghost;  // overwritten by a hit
            traits.prefix_type = "stale";
            const SyslogRE *e = orv::event::MapReading().find(c.id, traits);
            ASSERT_NE(e, nullptr) << c.id;
            EXPECT_STREQ(e->sRE, c.pattern) << c.id;
            EXPECT_EQ(traits.rule, c.rule) << c.id << (scanned ? " scanned" : "");
            if (c.type == nullptr)
                EXPECT_EQ(traits.prefix_type, nullptr) << c.id;
            else
                EXPECT_STREQ(traits.prefix_type, c.type) << c.id;
        }
    }
}

// Decodes on several threads while another loads and releases the map: a
// decode finds its entry and decodes it whole, or finds none and answers
// as for a message without an entry. Bounded by count.
TEST_F(EventMapTest, DecodesDuringReloadsUseWholeEntriesOrNone) {
    std::string map;
    for (int i = 0; i < 200; ++i) map += "race\t" + std::to_string(i) + "\tresource ([a-z]+)$0 on ([a-z]+)$1\n";
    std::string path = tree.write("eventmap.dat", map);
    ASSERT_EQ(orv::event::load_map(path), 0);
    constexpr int kReloads = 100;
    std::atomic<bool> done{false};
    std::atomic<long> decoded{0}, missed{0}, wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            std::string text = "x: ID[race." + std::to_string(199 - t * 50) + "]: resource lh on node";
            while (!done.load()) {
                // Give the loader its turn where threads take turns on one
                // core (valgrind), as the server's threads would.
                std::this_thread::yield();
                auto parts = orv::event::split_message(text);
                orv::event::MapReading reading;
                const SyslogRE *entry = reading.find(parts->id);
                if (entry == nullptr) {
                    ++missed;
                    continue;
                }
                auto ev = orv::event::decode(*parts, *entry);
                bool ok = ev && ev->resource_name == "lh" && ev->current_master == "node" && entry->sType == parts->id;
                ++(ok ? decoded : wrong);
            }
        });
    }
    for (int i = 0; i < kReloads; ++i) {
        orv::event::free_map();
        ASSERT_EQ(orv::event::load_map(path), 0);
    }
    done = true;
    for (std::thread &t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(decoded.load(), 0);
    EXPECT_EQ(nSyslogRECount, 200);
}

}  // namespace
