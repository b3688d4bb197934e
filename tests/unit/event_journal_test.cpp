// From a journal entry's fields to the values of a log message: the
// priority word and the text a traditional syslog shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/journal.hpp"
#include "platform/log_device.hpp"

// Designated initializers name only the fields a case has.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using orv::journal::Fields;

// The word is facility * 8 + priority, and each part falls back on its own to the same part of the
// last word. With last 30 (3 * 8 + 6), a kernel entry without a priority gives 0 * 8 + 6 = 6. Text
// that is not a plain number in range (facility up to 127, priority up to 7) counts as absent, but
// leading zeros are accepted: "00001" with "3" gives 11.
TEST(JournalFields, PriorityWord) {
    struct Case {
        Fields fields;
        // last is the word in force before the entry, word the one expected after it.
        int last, word;
    } cases[] = {
        {{.facility = "3", .priority = "6"}, 0, 3 * 8 + 6},
        {{.facility = "0", .priority = "3"}, 30, 3},
        {{.facility = "23", .priority = "7"}, 0, 23 * 8 + 7},
        {{.facility = "127", .priority = "0"}, 0, 1016},
        {{.facility = "1", .priority = "5", .transport = "kernel"}, 0, 5},  // kernel entries are facility 0
        {{.priority = "4", .transport = "kernel"}, 30, 4},
        {{}, 30, 30},  // neither: the last word stays
        {{.transport = "kernel"}, 30, 6},
        {{.priority = "2"}, 3 * 8 + 6, 3 * 8 + 2},  // one: the other part from the last
        {{.facility = "4"}, 3 * 8 + 6, 4 * 8 + 6},
        {{.facility = "128", .priority = "8"}, 13, 13},  // out of range: as absent
        {{.facility = "x", .priority = "-1"}, 13, 13},
        {{.facility = "", .priority = " 3"}, 13, 13},
        {{.facility = "00001", .priority = "3"}, 13, 11},
    };
    // An absent field prints as "-" when a case fails, which tells it apart from an empty one.
    for (const Case &c : cases)
        EXPECT_EQ(orv::journal::priority_word(c.fields, c.last), c.word)
            << c.fields.facility.value_or("-") << " " << c.fields.priority.value_or("-") << " " << c.last;
}

// The prefix is the identifier, or comm without one, and the pid in brackets is syslog_pid before
// pid. With neither name the prefix is dropped whole, pid included. A name without a message still
// gives "vlkd: ". The text ends at the first NUL, and bytes that are not UTF-8 pass unchanged.
TEST(JournalFields, Text) {
    // Must be longer than kTextMax for its case to show a cut. The limit covers the prefix too, so
    // "k: " leaves kTextMax - 3 bytes of message.
    const std::string big(3000, 'm');
    struct Case {
        Fields fields;
        std::string text;
    } cases[] = {
        {{.message = "up", .identifier = "vlkd", .syslog_pid = "12", .pid = "99", .comm = "c"}, "vlkd[12]: up"},
        {{.message = "up", .identifier = "vlkd", .pid = "99"}, "vlkd[99]: up"},
        {{.message = "up", .identifier = "vlkd"}, "vlkd: up"},
        {{.message = "up", .pid = "99", .comm = "sh"}, "sh[99]: up"},
        {{.message = "up", .pid = "99"}, "up"},
        {{.message = "up"}, "up"},
        {{.identifier = "vlkd"}, "vlkd: "},
        {{}, ""},
        {{.message = std::string_view("be\0fore", 7), .identifier = "k"}, "k: be"},
        {{.message = big, .identifier = "k"}, "k: " + big.substr(0, orv::logdev::kTextMax - 3)},
        {{.message = std::string_view("\xff\xfe", 2)}, "\xff\xfe"},
    };
    for (const Case &c : cases) EXPECT_EQ(orv::journal::text(c.fields), c.text) << c.text;
}

}  // namespace

namespace {

using orv::journal::ExportParser;

// Builds a field in the export format's binary form: name, newline, 64-bit little-endian length,
// raw value, newline. The length lets a value hold newlines and NULs, which the NAME=value form
// can't carry.
std::string binary(std::string_view name, std::string_view value) {
    std::string out(name);
    out += '\n';
    std::uint64_t n = value.size();
    // Lowest byte first: a length of 5 becomes 05 followed by seven zero bytes. n is 64 bits wide
    // so that the last shift, by 56, is valid.
    for (int i = 0; i < 8; ++i) out += static_cast<char>(n >> (8 * i) & 0xff);
    out.append(value);
    out += '\n';
    return out;
}

TEST(JournalExport, EntriesFedWholeOrByteByByte) {
    // The second entry's value holds a newline and a NUL, so it must be read by its length. The
    // extra blank line after _PID=9 must not give an empty entry, "x=y" must split at the first
    // "=" only, and the unfinished last line must give no entry.
    const std::string stream = "__CURSOR=s=1\nMESSAGE=up\nPRIORITY=3\nMESSAGE=second copy\n\n" +
                               binary("MESSAGE", std::string("a\nb\0c", 5)) + "_PID=9\n\n\n" + "MESSAGE=x=y\n\n" +
                               "MESSAGE=cut";
    using Map = std::vector<std::pair<std::string, std::string>>;
    // Repeated names stay in the entry, in stream order.
    const std::vector<Map> expected = {
        {{"__CURSOR", "s=1"}, {"MESSAGE", "up"}, {"PRIORITY", "3"}, {"MESSAGE", "second copy"}},
        {{"MESSAGE", std::string("a\nb\0c", 5)}, {"_PID", "9"}},
        {{"MESSAGE", "x=y"}},
    };
    // One feed of everything, then single bytes, then 7 at a time, so that feeds end inside names,
    // lengths and values.
    for (std::size_t step : {stream.size(), std::size_t(1), std::size_t(7)}) {
        ExportParser parser;
        std::vector<Map> got;
        ExportParser::Entry entry;
        for (std::size_t at = 0; at < stream.size(); at += step) {
            parser.feed(std::string_view(stream).substr(at, step));
            ExportParser::Result r;
            // One feed can complete several entries, so next is called until it stops returning
            // entry. The result must then be more, even with a field half read.
            while ((r = parser.next(entry)) == ExportParser::Result::entry)
                got.push_back(Map(entry.begin(), entry.end()));  // copied before the next feed
            EXPECT_EQ(r, ExportParser::Result::more);
        }
        EXPECT_EQ(got, expected) << step;
        ASSERT_EQ(got.size(), 3u);
    }
}

// value returns the first of several fields with the same name, and an empty optional for a name
// the entry lacks.
TEST(JournalExport, TheFirstValueOfAName) {
    ExportParser parser;
    parser.feed("MESSAGE=one\nMESSAGE=two\nPRIORITY=3\n\n");
    ExportParser::Entry entry;
    ASSERT_EQ(parser.next(entry), ExportParser::Result::entry);
    EXPECT_EQ(ExportParser::value(entry, "MESSAGE"), std::optional<std::string_view>("one"));
    EXPECT_EQ(ExportParser::value(entry, "PRIORITY"), std::optional<std::string_view>("3"));
    EXPECT_FALSE(ExportParser::value(entry, "_PID"));
}

// The first stream has "X" where the newline after a binary value belongs. The second declares a
// length of 2^63 - 1, whose bytes are seven ff and then 7f; it must be bad at once rather than
// wait for more.
TEST(JournalExport, ABrokenStreamIsBad) {
    for (const std::string &stream : {binary("MESSAGE", "ab").replace(binary("MESSAGE", "ab").size() - 1, 1, "X"),
                                      std::string("MESSAGE\n\xff\xff\xff\xff\xff\xff\xff\x7f", 16)}) {
        ExportParser parser;
        parser.feed(stream);
        ExportParser::Entry entry;
        EXPECT_EQ(parser.next(entry), ExportParser::Result::bad);
    }
}

}  // namespace

namespace {

using orv::journal::ExportParser;

// A value of any length keeps its first kValueKeep bytes; the parser holds
// no more of it than one feed, and the entry after it is whole.
TEST(JournalExport, AHugeValueKeepsItsHeadAndHoldsNoMore) {
    constexpr std::size_t kHuge = 8u << 20;
    // kHuge is a multiple of this, so 128 feeds deliver exactly the length the binary form
    // declares. It must also be no less than kValueKeep, since the expected value is cut from a
    // single chunk.
    constexpr std::size_t kChunk = 65536;
    // The leading newline ends the huge value in both forms. Both entries are completed by this
    // one feed, so no later feed comes before they are read.
    const std::string head = "MESSAGE=", after = "\n_PID=7\n\nMESSAGE=next\n\n";
    for (bool text_form : {true, false}) {
        std::string prefix = text_form ? head : std::string("MESSAGE\n");
        if (!text_form)
            for (int i = 0; i < 8; ++i) prefix += static_cast<char>(std::uint64_t(kHuge) >> (8 * i) & 0xff);
        ExportParser parser;
        ExportParser::Entry entry;
        std::vector<ExportParser::Entry> got;
        // A failed ASSERT in here leaves only the lambda, not the test; the size check further
        // down guards the indexing of got.
        auto feed = [&](std::string_view bytes) {
            parser.feed(bytes);
            ExportParser::Result r;
            while ((r = parser.next(entry)) == ExportParser::Result::entry) got.push_back(entry);
            ASSERT_EQ(r, ExportParser::Result::more);
        };
        feed(prefix);
        std::string chunk(kChunk, 'x');
        // Letters that vary with the position make a value kept from the wrong offset differ from
        // the expected head.
        for (std::size_t i = 0; i < kChunk; i += 7) chunk[i] = static_cast<char>('a' + i % 26);
        for (std::size_t sent = 0; sent < kHuge; sent += kChunk) feed(chunk);
        feed(after);
        ASSERT_EQ(got.size(), 2u) << text_form;
        EXPECT_EQ(ExportParser::value(got[0], "MESSAGE"), chunk.substr(0, ExportParser::kValueKeep));
        EXPECT_EQ(ExportParser::value(got[0], "_PID"), std::optional<std::string_view>("7"));
        EXPECT_EQ(ExportParser::value(got[1], "MESSAGE"), std::optional<std::string_view>("next"));
        // The text of the entry: its first 1024 bytes, as for a short one.
        orv::journal::Fields f;
        // "orvhuge: " takes 9 bytes, so 1015 bytes of the message fit; kValueKeep must be at least
        // that for the cut to go unnoticed.
        f.message = ExportParser::value(got[0], "MESSAGE");
        f.identifier = "orvhuge";
        EXPECT_EQ(orv::journal::text(f), ("orvhuge: " + chunk).substr(0, 1024));
    }
}

TEST(JournalExport, ValuesAtTheKeptLengthAndOneByteMore) {
    for (std::size_t n : {ExportParser::kValueKeep - 1, ExportParser::kValueKeep, ExportParser::kValueKeep + 1}) {
        std::string value(n, 'v');
        // The marked last byte shows where the cut falls: it is kept at kValueKeep bytes and is
        // the one byte dropped at kValueKeep + 1.
        value.back() = 'e';
        for (const std::string &stream : {"MESSAGE=" + value + "\n\n", binary("MESSAGE", value) + "\n"}) {
            ExportParser parser;
            parser.feed(stream);
            ExportParser::Entry entry;
            ASSERT_EQ(parser.next(entry), ExportParser::Result::entry) << n;
            EXPECT_EQ(ExportParser::value(entry, "MESSAGE"), value.substr(0, ExportParser::kValueKeep)) << n;
        }
    }
}

TEST(JournalExport, AStreamThatTurnedBadStaysBad) {
    // A name line without "=" longer than any field name, then a good entry.
    ExportParser parser;
    // No newline has come yet, so the length alone must make the parser give up.
    parser.feed(std::string(300, 'N'));
    ExportParser::Entry entry;
    EXPECT_EQ(parser.next(entry), ExportParser::Result::bad);
    // The newline would end the bad line and a complete entry follows, yet the parser must not
    // pick up again there.
    parser.feed("\nMESSAGE=after\n\n");
    EXPECT_EQ(parser.next(entry), ExportParser::Result::bad);
}

}  // namespace

namespace {

using orv::journal::ExportParser;
using orv::journal::FrameParser;

// Little-endian, as in binary but four bytes: 300 becomes 2c 01 00 00.
std::string u32(std::uint32_t n) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>(n >> (8 * i) & 0xff);
    return s;
}

// One byte of field id, the value's length, then the value: field(1, "abc") is 01 03 00 00 00 and
// the three letters, 8 bytes in all.
std::string field(int id, std::string_view value) {
    return std::string(1, static_cast<char>(id)) + u32(static_cast<std::uint32_t>(value.size())) + std::string(value);
}

// The length counts the fields only, not its own four bytes.
std::string frame(const std::string &fields) { return u32(static_cast<std::uint32_t>(fields.size())) + fields; }

TEST(JournalFrames, FramesFedWholeOrByteByByte) {
    const std::string stream = frame(field(0, "s=1")) +
                               frame(field(0, "s=2") + field(1, std::string("a\nb\0c", 5)) + field(7, "3")) +
                               frame("") + frame(field(2, "id") + field(8, "kernel")) + frame(field(1, "cut"));
    using Map = std::vector<std::pair<std::string, std::string>>;
    // The ids come back as journal field names, such as 1 as MESSAGE and 7 as PRIORITY. Unlike a
    // stray blank line in the export format, an empty frame does give an entry, one with no
    // fields.
    const std::vector<Map> expected = {
        {{"__CURSOR", "s=1"}},
        {{"__CURSOR", "s=2"}, {"MESSAGE", std::string("a\nb\0c", 5)}, {"PRIORITY", "3"}},
        {},
        {{"SYSLOG_IDENTIFIER", "id"}, {"_TRANSPORT", "kernel"}},
    };
    for (std::size_t step : {stream.size() - 1, std::size_t(1), std::size_t(5)}) {
        FrameParser parser;
        std::vector<Map> got;
        ExportParser::Entry entry;
        for (std::size_t at = 0; at < stream.size() - 1; at += step) {  // the last frame lacks its last byte
            // substr alone would stop only at the end of the stream and let the withheld last byte
            // through.
            parser.feed(std::string_view(stream).substr(at, std::min(step, stream.size() - 1 - at)));
            FrameParser::Result r;
            while ((r = parser.next(entry)) == FrameParser::Result::entry)
                got.push_back(Map(entry.begin(), entry.end()));
            EXPECT_EQ(r, FrameParser::Result::more);
        }
        EXPECT_EQ(got, expected) << step;
    }
}

// Where ExportParser cuts a long value, FrameParser refuses it.
TEST(JournalFrames, WhatNoReaderWritesIsBad) {
    const std::string keep(ExportParser::kValueKeep, 'v');
    // The fourth case declares 3 value bytes but its frame holds 1; the fifth declares a frame of
    // 3 bytes, less than the 5 of a field's id and length.
    const std::string cases[] = {
        u32(FrameParser::kFrameMax + 1),      // a frame longer than any entry's
        frame(field(9, "x")),                 // no such field
        frame(field(1, keep + "v")),          // a value longer than is kept
        frame(field(1, "abc").substr(0, 6)),  // a field cut inside its frame
        u32(3) + field(1, "abc"),             // a frame shorter than its field
    };
    for (const std::string &c : cases) {
        FrameParser parser;
        // The good frame behind each case supplies bytes that a field running past its frame could
        // wrongly take, so the check must be against the frame's end, not the end of the data.
        parser.feed(c + frame(field(1, "after")));
        ExportParser::Entry entry;
        EXPECT_EQ(parser.next(entry), FrameParser::Result::bad) << c.size();
        EXPECT_EQ(parser.next(entry), FrameParser::Result::bad);  // and stays so
    }
    FrameParser parser;  // the longest value kept is whole
    parser.feed(frame(field(1, keep)));
    ExportParser::Entry entry;
    ASSERT_EQ(parser.next(entry), FrameParser::Result::entry);
    EXPECT_EQ(ExportParser::value(entry, "MESSAGE"), std::optional<std::string_view>(keep));
}

}  // namespace
