// Faults of the files the data-service layer reads: a hadsconf file or the
// configuration database missing, empty, unreadable (as root a directory or
// a link to itself in its place: permissions do not stop root's reads), cut
// mid-line, holding one endless line, or replaced while it is read. Each
// gives the answer of what can be read; nothing crashes, and no reader
// holds a line longer than its buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ds_fixture.hpp"
#include "faults_peak.hpp"
#include "orvadm/ds.h"

namespace {

using dstest::Lines;
using dstest::TempRoot;

constexpr const char *kSapFile = "/etc/opt/QTRXdssap/hadsconf";
constexpr const char *kCcd = "/etc/opt/QTRXcluster/conf/ccd.database";

const std::string kSap =
    "# SAP instances\n"
    "INSTANCE\n"
    "\tNAME = sap1\n"
    "\tLOGICAL_HOST = lh1\n"
    "\tPROG = /opt/sap/probe\n"
    "INSTANCE\n"
    "\tNAME = sap2\n"
    "\tLOGICAL_HOST = lh2\n";

enum class Damage { missing, empty, directory, link_loop };

void damage(const TempRoot &root, const std::string &fixed, Damage d) {
    namespace fs = std::filesystem;
    const fs::path p = root.dir() + fixed;
    std::error_code ec;
    fs::remove_all(p, ec);
    fs::create_directories(p.parent_path());
    switch (d) {
    case Damage::missing:
        break;
    case Damage::empty:
        root.write(fixed, "");
        break;
    case Damage::directory:
        fs::create_directories(p / "inside");
        break;
    case Damage::link_loop:
        fs::create_symlink(p.filename(), p);
        break;
    }
}

// The instances of the SAP file, or "failed".
Lines instances(const char *lh = nullptr) {
    dstest::RsrcList l;
    if (conf_get_all_inst("SAP", lh, &l.list) != 1) return {"failed"};
    return dstest::rsrcs(l.list);
}

// "name=value" of each property of the instance, or "failed".
Lines settings(const char *inst) {
    dstest::PropList l;
    if (init_conf_dsi_prop("SAP", inst, &l.list) != 1) return {"failed"};
    Lines out;
    for (const std::string &p : dstest::props(l.list)) {
        // id|name|description|value -> name=value
        std::size_t a = p.find('|'), b = p.find('|', a + 1), c = p.find('|', b + 1);
        out.push_back(p.substr(a + 1, b - a - 1) + "=" + p.substr(c + 1));
    }
    return out;
}

const Lines kAllInstances = {"3|lh1.SAP.sap1|sap1", "3|lh2.SAP.sap2|sap2"};
const Lines kSap1Settings = {"NAME=sap1", "LOGICAL_HOST=lh1", "PROG=/opt/sap/probe"};

TEST(FaultsHadsconf, AFileThatCannotBeOpenedFailsBothReadings) {
    for (Damage d : {Damage::missing, Damage::link_loop}) {
        TempRoot root;
        damage(root, kSapFile, d);
        EXPECT_EQ(instances(), Lines{"failed"});
        EXPECT_EQ(settings("sap1"), Lines{"failed"});
    }
}

TEST(FaultsHadsconf, AnEmptyFileHasNoInstances) {
    TempRoot root;
    damage(root, kSapFile, Damage::empty);
    EXPECT_EQ(instances(), Lines{});
    EXPECT_EQ(settings("sap1"), Lines{});
}

TEST(FaultsHadsconf, AFileCutMidLineGivesWhatItsLinesSay) {
    const struct {
        const char *name;
        std::string at;  // the text is kept up to the end of its first occurrence...
        int less;        // ...less this many characters
        Lines all, sap1, sap2;
    } cases[] = {
        {"inside the last logical host's value",
         "LOGICAL_HOST = lh2",
         1,
         {"3|lh1.SAP.sap1|sap1", "3|lh.SAP.sap2|sap2"},
         kSap1Settings,
         {"NAME=sap2", "LOGICAL_HOST=lh"}},
        {"inside the last logical host's key",
         "\tNAME = sap2\n\tLOGICAL_HOST",
         4,
         {"3|lh1.SAP.sap1|sap1"},
         kSap1Settings,
         {"NAME=sap2"}},
        {"inside the last instance's name", "NAME = sap2", 1, {"3|lh1.SAP.sap1|sap1"}, kSap1Settings, {}},
        {"inside a setting of the first block",
         "PROG = /opt/sa",
         0,
         {"3|lh1.SAP.sap1|sap1"},
         {"NAME=sap1", "LOGICAL_HOST=lh1", "PROG=/opt/sa"},
         {}},
        {"inside the first block's key", "LOGICAL_HO", 0, {}, {"NAME=sap1"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        std::size_t end = kSap.find(c.at);
        ASSERT_NE(end, std::string::npos);
        root.write(kSapFile, kSap.substr(0, end + c.at.size() - c.less));
        EXPECT_EQ(instances(), c.all);
        EXPECT_EQ(settings("sap1"), c.sap1);
        EXPECT_EQ(settings("sap2"), c.sap2);
    }
}

TEST(FaultsHadsconf, AnEndlessLineIsPassedOverWithoutBeingHeld) {
    TempRoot root;
    // A flood of one line between the two blocks.
    std::string text = kSap;
    text.insert(text.find("INSTANCE\n\tNAME = sap2"), std::string(orv::test::flood_bytes(), 'x') + "\n");
    root.write(kSapFile, text);
    text.clear();
    text.shrink_to_fit();
    long growth = orv::test::peak_growth_kb([] {
        EXPECT_EQ(instances(), kAllInstances);
        EXPECT_EQ(settings("sap1"), kSap1Settings);
        EXPECT_EQ(settings("sap2"), (Lines{"NAME=sap2", "LOGICAL_HOST=lh2"}));
    });
    EXPECT_LT(growth, orv::test::kFloodPeakGrowthKb) << "kB";
}

// Renames one of two files that mean the same over the file in a loop while
// the test reads it: every reading sees one whole file or the other.
TEST(FaultsHadsconf, AFileReplacedWhileItIsReadGivesTheSameAnswers) {
    TempRoot root;
    const std::string other = "# the same instances, written another way\n\n" + kSap + "\n# end\n";
    root.write(kSapFile, kSap);
    root.write(std::string(kSapFile) + ".a", kSap);
    root.write(std::string(kSapFile) + ".b", other);
    const std::string path = root.dir() + kSapFile;
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            const std::string from = path + (i % 2 ? ".a" : ".b");
            std::filesystem::copy_file(from, path + ".new", std::filesystem::copy_options::overwrite_existing);
            if (::rename((path + ".new").c_str(), path.c_str()) == 0) ++rounds;
        }
    });
    // Read at least 300 times, and on until the writer has replaced the file twice while the reads ran
    // (reads can be quicker than the writer's first rename), within a deadline.
    int wrong = 0;
    const int before = rounds.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int reads = 0;
    for (; reads < 300 || (rounds.load() - before < 2 && std::chrono::steady_clock::now() < deadline); ++reads) {
        if (instances() != kAllInstances) ++wrong;
        if (settings("sap1") != kSap1Settings) ++wrong;
    }
    const int during = rounds.load() - before;
    stop = true;
    writer.join();
    EXPECT_EQ(wrong, 0) << "in " << reads << " reads";
    EXPECT_GE(during, 2) << "the file was replaced while it was read";
}

// ---- The data service's state row in the configuration database ----------

TEST(FaultsDsState, TheStateRowOfADamagedDatabase) {
    const std::string row = "DS_STATE:ORACLE:1\n";
    const struct {
        const char *name;
        std::string text;  // null damage: this text
        int result;
        const char *state;
        const char *printed;
    } cases[] = {
        {"whole", row, 1, "1|Up", ""},
        {"cut after the colon of the flag", "DS_STATE:ORACLE:", 0, nullptr,
         "ORV:: glue_get_ds_state: ds state code is not found.\n"},
        {"cut inside the flag's field name", "DS_STATE:ORAC", 0, nullptr, ""},
        {"cut inside the key", "DS_STAT", 0, nullptr, ""},
        {"a binary entry before the row", std::string("\xff:\x01\n", 4) + row, 1, "1|Up", ""},
        // A line without a colon is a syntax error for every lookup that passes it.
        {"a binary line without a colon before the row", std::string("\xff\x01\n", 3) + row, 0, nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        root.write(kCcd, c.text);
        dstest::State s;
        testing::internal::CaptureStdout();
        int got = glue_get_ds_state("oracle", &s.rec);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(printed, c.printed);
        if (c.state == nullptr) {
            EXPECT_EQ(s.rec, nullptr);
        } else {
            ASSERT_NE(s.rec, nullptr);
            EXPECT_EQ(std::to_string(s.rec->code) + "|" + dstest::str(s.rec->text), c.state);
        }
    }
    for (Damage d : {Damage::missing, Damage::empty, Damage::directory, Damage::link_loop}) {
        TempRoot root;
        damage(root, kCcd, d);
        dstest::State s;
        testing::internal::CaptureStdout();
        EXPECT_EQ(glue_get_ds_state("oracle", &s.rec), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(s.rec, nullptr);
    }
}

}  // namespace
