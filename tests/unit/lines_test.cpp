// The one line splitter and the file reader over it: how a line ends under
// each long-line policy, and that pieces of any size, one byte at a time and
// a file all give the same lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/line_splitter.hpp"
#include "platform/line_reader.hpp"
#include "temp_tree.hpp"

namespace {

using orv::LongLine;
using Lines = std::vector<std::string>;

Lines split(std::string_view bytes, std::size_t max, LongLine policy, std::size_t piece) {
    orv::LineSplitter s(max, policy);
    Lines out;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        s.feed(bytes.substr(at, piece), [&](std::string_view l) { out.emplace_back(l); });
    if (s.finish()) out.push_back(s.line());
    return out;
}

Lines read_file(const std::string &path, std::size_t max, LongLine policy) {
    orv::LineReader in(path, max, policy);
    EXPECT_TRUE(in.is_open()) << path;
    Lines out;
    std::string line;
    while (in.next(line)) out.push_back(line);
    EXPECT_FALSE(in.error());
    return out;
}

TEST(LineSplitter, HowEachPolicyEndsALine) {
    using namespace std::string_literals;
    struct Case {
        LongLine policy;
        std::size_t max;
        std::string in;
        Lines out;
    } cases[] = {
        {LongLine::cut, 4, "", {}},
        {LongLine::cut, 4, "\n\nab", {"\n", "\n", "ab"}},
        {LongLine::cut, 4, "abc\n", {"abc\n"}},                // text and newline fill the limit
        {LongLine::cut, 4, "abcd\nnext\n", {"abcd", "next"}},  // one byte more: the newline is cut off
        {LongLine::cut, 4, "abcdefgh\nxy", {"abcd", "xy"}},    // the tail is never a line
        {LongLine::cut, 4, "abcd", {"abcd"}},
        {LongLine::cut, 4, "a\0b\n"s, {"a\0b\n"s}},  // every byte counts and is kept
        {LongLine::cut, 0, "ab\n\n", {"a", "\n"}},   // a limit of 0 is 1
        {LongLine::skip, 4, "abc\nxy", {"abc\n", "xy"}},
        {LongLine::skip, 4, "abcd\nxy\n", {"xy\n"}},
        {LongLine::skip, 4, "abcdefgh\n\nz", {"\n", "z"}},
        {LongLine::skip, 4, "abc", {"abc"}},
        {LongLine::skip, 4, "abcd", {}},  // a last line without newline counts as one with it
        {LongLine::skip, 4, "ab\0\0\n"s, {}},
    };
    for (const Case &c : cases)
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, c.in.size() + 1})
            EXPECT_EQ(split(c.in, c.max, c.policy, piece), c.out)
                << (c.policy == LongLine::cut ? "cut " : "skip ") << c.max << " " << testing::PrintToString(c.in)
                << " in pieces of " << piece;
}

// What each policy says, written as directly as it can be: the input's
// lines with their newlines, and a line of `max` bytes of text or more cut
// to them or passed over.
Lines model(std::string_view bytes, std::size_t max, LongLine policy) {
    Lines out;
    while (!bytes.empty()) {
        std::size_t nl = bytes.find('\n');
        std::size_t n = nl == std::string_view::npos ? bytes.size() : nl + 1;
        std::string_view line = bytes.substr(0, n), text = line.substr(0, nl == std::string_view::npos ? n : nl);
        bytes.remove_prefix(n);
        if (text.size() < max)
            out.emplace_back(line);
        else if (policy == LongLine::cut)
            out.emplace_back(text.substr(0, max));
    }
    return out;
}

// Bytes with lines of every length around the limit, from a fixed seed.
std::string stream_of(std::uint32_t seed, std::size_t size) {
    std::string s;
    while (s.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        std::size_t len = (seed >> 8) % 12;
        s.append(len, static_cast<char>('a' + (seed >> 20) % 26));
        if ((seed >> 28) != 0) s.push_back('\n');
    }
    return s;
}

TEST(LineSplitter, PiecesBytesAndFilesAgreeWithThePolicy) {
    orv::test::TempTree tree;
    for (LongLine policy : {LongLine::cut, LongLine::skip}) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            std::string bytes = stream_of(seed, 600);
            std::string path = tree.write("lines" + std::to_string(seed), bytes);
            for (std::size_t max : {std::size_t{1}, std::size_t{5}, std::size_t{9}}) {
                Lines want = model(bytes, max, policy);
                for (std::size_t piece : {std::size_t{1}, std::size_t{4}, std::size_t{4096}})
                    EXPECT_EQ(split(bytes, max, policy, piece), want) << seed << " " << max << " " << piece;
                EXPECT_EQ(read_file(path, max, policy), want) << seed << " " << max;
            }
        }
    }
}

TEST(LineReader, ANulHidesTheRestOfItsLineOnlyWhenAsked) {
    using namespace std::string_literals;
    struct Case {
        LongLine policy;
        orv::Nul nul;
        std::string in;
        Lines out;
    } cases[] = {
        {LongLine::cut, orv::Nul::kept, "a\0b\nc\n"s, {"a\0b\n"s, "c\n"}},
        {LongLine::cut, orv::Nul::hides_rest, "a\0b\nc\n"s, {"a", "c\n"}},   // the newline goes too
        {LongLine::cut, orv::Nul::hides_rest, "\0\n\0"s, {"", ""}},          // a line of nothing stays a line
        {LongLine::cut, orv::Nul::hides_rest, "a\0bcdefg\nz"s, {"a", "z"}},  // cut first, then hidden
        // A line too long to keep is passed over whatever a NUL would hide.
        {LongLine::skip, orv::Nul::hides_rest, "ab\0cdefg\nz\0y\n"s, {"z"}},
        {LongLine::skip, orv::Nul::hides_rest, "ab\0c\n"s, {"ab"}},
    };
    orv::test::TempTree tree;
    for (const Case &c : cases) {
        orv::LineReader in(tree.write("f", c.in), 6, c.policy, c.nul);
        Lines got;
        std::string line;
        while (in.next(line)) got.push_back(line);
        EXPECT_FALSE(in.error());
        EXPECT_EQ(got, c.out) << testing::PrintToString(c.in);
    }
}

TEST(LineReader, UnreadableFilesAndStreamsOfTheCaller) {
    orv::test::TempTree tree;
    {
        orv::LineReader missing(tree.path("none"), 8, LongLine::cut);
        std::string line = "left";
        EXPECT_FALSE(missing.is_open());
        EXPECT_FALSE(missing.next(line));
        EXPECT_FALSE(missing.error());
    }
    {
        tree.write("dir/x", "x\n");
        orv::LineReader dir(tree.path("dir"), 8, LongLine::cut);  // opens, but cannot be read
        std::string line;
        EXPECT_TRUE(dir.is_open());
        EXPECT_FALSE(dir.next(line));
        EXPECT_TRUE(dir.error());
    }
    std::FILE *f = std::fopen(tree.write("two", "one\ntwo\n").c_str(), "r");
    ASSERT_NE(f, nullptr);
    {
        orv::LineReader in(f, 8, LongLine::skip);
        std::string line;
        ASSERT_TRUE(in.next(line));
        EXPECT_EQ(line, "one\n");
    }
    // The stream is the caller's: still open, and read no further than the
    // line handed on.
    EXPECT_EQ(std::fgetc(f), 't');
    EXPECT_EQ(std::fclose(f), 0);
}

}  // namespace
