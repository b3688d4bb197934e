// The configuration database reader: entry syntax, comments, lookups and
// their positions, references, overlong lines, handles and error texts.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <ostream>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "libcdb/common/cdb_reader.hpp"
#include "orvadm/cdb.h"
#include "temp_tree.hpp"
#include "util/cdb_ref.hpp"

namespace {

using orv::test::TempTree;

// What a lookup answered. A failed lookup must leave its output null, so
// outputs start as a pointer that is not null and is checked afterwards.
struct Got {
    int rc;
    // Empty optional after a failure; an entry with an empty value gives the empty string, so the
    // two stay apart.
    std::optional<std::string> value;
    std::optional<std::string> key;  // cdbread only
};

// Only its address matters to the checks. Being zero, it reads as an empty string if a lookup
// reports success without setting its output.
char sentinel;

// Turns the C outputs into owned strings and checks the contract on the way: not null after
// CDB_OK, null after any other result. The key is checked only for cdbread, the one call that
// returns it.
Got take(int rc, char *value, char *key = nullptr, bool with_key = false) {
    Got g{rc, std::nullopt, std::nullopt};
    if (rc == CDB_OK) {
        // EXPECT and a separate test, because the ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_NE(value, nullptr);
        if (value != nullptr) g.value = value;
        if (with_key) {
            EXPECT_NE(key, nullptr);
            if (key != nullptr) g.key = key;
        }
    } else {
        EXPECT_EQ(value, nullptr) << "value output after result " << rc;
        if (with_key) {
            EXPECT_EQ(key, nullptr) << "key output after result " << rc;
        }
    }
    // Results come from malloc and belong to the caller. The sentinel does not, so an output left
    // untouched must not be freed; null is harmless to free.
    if (value != &sentinel) std::free(value);
    if (key != &sentinel) std::free(key);
    return g;
}

Got match(cdb_handle_t *h, const char *key) {
    // A lookup that fails without writing its output leaves this address in place, and take then
    // reports it.
    char *v = &sentinel;
    int rc = cdbmatch(h, key, &v);
    return take(rc, v);
}

Got nmatch(cdb_handle_t *h, const char *key) {
    char *v = &sentinel;
    int rc = cdbnmatch(h, key, &v);
    return take(rc, v);
}

Got read_entry(cdb_handle_t *h) {
    char *k = &sentinel;
    char *v = &sentinel;
    int rc = cdbread(h, &k, &v);
    return take(rc, v, k, true);
}

// A seek by zero from the current place moves nothing and gives the offset of the handle's own
// descriptor.
off_t position(cdb_handle_t *h) { return lseek(h->fd, 0, SEEK_CUR); }

// A file written into a fresh directory and opened with the reader; the
// handle is closed at the end of the test.
class CdbFile : public testing::Test {
protected:
    // The fixture keeps ownership and the test only borrows the pointer. A second call in one test
    // replaces file and handle, so the earlier pointer must be dropped.
    cdb_handle_t *open(std::string_view content) {
        path_ = tree_.write("test.cdb", content);
        cdb_ = orv::Cdb::open(path_);
        EXPECT_TRUE(cdb_) << path_;
        return cdb_.get();
    }

    // Members are destroyed in reverse order, so the handle in cdb_ goes before the directory it
    // was opened from.
    TempTree tree_;
    std::string path_;
    orv::Cdb cdb_;
};

// ---------------------------------------------------------------------------
// Entry syntax: every way of writing an entry line gives the same key and
// value, through cdbread and through cdbmatch.

struct EntryCase {
    // The line has no newline; the test adds it. Key and value are what remains after trimming.
    const char *line;
    const char *key;
    const char *value;
};
// Test names show the line itself: the default printer would dump the
// struct byte by byte, padding included.
void PrintTo(const EntryCase &c, std::ostream *os) { *os << c.line; }

class EntrySyntax : public CdbFile, public testing::WithParamInterface<EntryCase> {};

TEST_P(EntrySyntax, ReadAndMatchAgree) {
    const EntryCase &c = GetParam();
    // With the added newline, the case that ends in \r becomes a line with a CR LF ending.
    cdb_handle_t *h = open(std::string(c.line) + "\n");
    Got r = read_entry(h);
    ASSERT_EQ(r.rc, CDB_OK);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(read_entry(h).rc, CDB_NOMATCH) << "one line, one entry";

    // The reads above left the position at the end of the file; cdbmatch starts from the
    // beginning, so the same handle serves.
    Got m = match(h, c.key);
    ASSERT_EQ(m.rc, CDB_OK);
    EXPECT_EQ(m.value, c.value);
}

// The key ends at the first whitespace or colon, and the value starts after the first colon: "key
// junk: value" gives key and value, "a:b:c" gives a and b:c. Only the ends of the value are
// trimmed. A # is plain text unless it is the first byte of the line, and "${b" lacks its closing
// brace and stays text.
INSTANTIATE_TEST_SUITE_P(
    Lines, EntrySyntax,
    testing::Values(
        EntryCase{"cluster.node.0.hostname:   alpha", "cluster.node.0.hostname", "alpha"},
        EntryCase{"LOGHOST:lh1:alpha,beta:dg1:lh1-net", "LOGHOST", "lh1:alpha,beta:dg1:lh1-net"},
        EntryCase{"key junk: value", "key", "value"}, EntryCase{"key junk more words:value", "key", "value"},
        EntryCase{"a:b:c", "a", "b:c"}, EntryCase{"key:", "key", ""}, EntryCase{"key:   ", "key", ""},
        EntryCase{"key:value", "key", "value"}, EntryCase{"key : value", "key", "value"},
        EntryCase{"   key:value   ", "key", "value"}, EntryCase{"\t key \t:\t value \t", "key", "value"},
        EntryCase{"key:value\r", "key", "value"}, EntryCase{"key: two  words inside ", "key", "two  words inside"},
        EntryCase{"key: a#b # not a comment", "key", "a#b # not a comment"}, EntryCase{"key: ${b", "key", "${b"},
        EntryCase{" #x: y", "#x", "y"}, EntryCase{"k\xc3\xa9y: v\xc3\xa0l", "k\xc3\xa9y", "v\xc3\xa0l"}));

// Without a key in front of the colon the line is still an entry. Spaces before the colon change
// nothing, so both lines have the empty key, and a lookup of "" finds the first.
TEST_F(CdbFile, LineStartingWithColonHasTheEmptyKey) {
    cdb_handle_t *h = open(":value\n  : other\n");
    Got a = read_entry(h);
    ASSERT_EQ(a.rc, CDB_OK);
    EXPECT_EQ(a.key, "");
    EXPECT_EQ(a.value, "value");
    Got b = read_entry(h);
    ASSERT_EQ(b.rc, CDB_OK);
    EXPECT_EQ(b.key, "");
    EXPECT_EQ(b.value, "other");
    EXPECT_EQ(match(h, "").value, "value");
}

// ---------------------------------------------------------------------------
// Skipped lines and the end of the file.

struct FileCase {
    const char *name;
    // A std::string, so a case can hold NUL bytes. Such cases pass their length explicitly: 15
    // bytes for the first, of which a C string would keep only 4.
    std::string content;
    std::vector<std::pair<std::string, std::string>> entries;  // what cdbread yields, in order
};
void PrintTo(const FileCase &c, std::ostream *os) { *os << c.name; }

class WholeFile : public CdbFile, public testing::WithParamInterface<FileCase> {};

TEST_P(WholeFile, ReadYieldsEntriesThenEnd) {
    const FileCase &c = GetParam();
    cdb_handle_t *h = open(c.content);
    // A failed read ends the test at once, as every later entry would be compared with the wrong
    // line.
    for (const auto &[key, value] : c.entries) {
        Got r = read_entry(h);
        ASSERT_EQ(r.rc, CDB_OK) << key;
        EXPECT_EQ(r.key, key);
        EXPECT_EQ(r.value, value);
    }
    EXPECT_EQ(read_entry(h).rc, CDB_NOMATCH);
    // Skipped lines after the last entry must be consumed as well, so trailing comments and blank
    // lines do not hold the position back.
    EXPECT_EQ(position(h), static_cast<off_t>(c.content.size())) << "the end of the file";
    EXPECT_EQ(read_entry(h).rc, CDB_NOMATCH) << "the end stays the end";
}

INSTANTIATE_TEST_SUITE_P(
    Files, WholeFile,
    testing::Values(FileCase{"Empty", "", {}}, FileCase{"OnlyBlankLines", "\n\n   \n\t\r\n", {}},
                    FileCase{"Comments", "#a: 1\n#\n# b: 2\nc: 3\n#d:4", {{"c", "3"}}},
                    FileCase{"CommentNeedsNoColon", "# no colon here\nc: 3\n", {{"c", "3"}}},
                    FileCase{"BlankLinesBetween", "a: 1\n\n  \t \nb: 2\n\n", {{"a", "1"}, {"b", "2"}}},
                    FileCase{"LastLineWithoutNewline", "a: 1\nb: 2", {{"a", "1"}, {"b", "2"}}},
                    FileCase{"OnlyLineWithoutNewline", "b: 2", {{"b", "2"}}},
                    FileCase{"CrLfLines", "a: 1\r\nb: 2\r\n", {{"a", "1"}, {"b", "2"}}},
                    // A line ends at its first NUL byte, as a C string does;
                    // the rest of that line is not read as anything.
                    FileCase{"NulEndsTheLine", std::string("a: x\0b: y\nc: 3\n", 15), {{"a", "x"}, {"c", "3"}}},
                    FileCase{"NulFirstIsEmpty", std::string("\0junk\nc: 3\n", 11), {{"c", "3"}}}),
    [](const testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

TEST_F(CdbFile, HashAfterSpaceIsAnEntryAndNeedsAColon) {
    cdb_handle_t *h = open(" # no colon\nkey: v\n");
    // The leading space makes this an entry line, and without a colon it is malformed. The lookup
    // then starts over and meets the same line before it can reach key.
    EXPECT_EQ(read_entry(h).rc, CDB_SYNTAX);
    EXPECT_EQ(match(h, "key").rc, CDB_SYNTAX);
}

// ---------------------------------------------------------------------------
// Lookups: whole keys, file order, and positions.

TEST_F(CdbFile, KeysCompareWholeAndCaseSensitive) {
    // The table below tries a shorter and a longer key than abc, other letter case, and a trailing
    // space: the key passed in is compared as it stands, not trimmed.
    cdb_handle_t *h = open("abc: 1\nKey: 2\nab.c: 3\n");
    struct {
        const char *key;
        int rc;
        const char *value;
    } cases[] = {
        {"abc", CDB_OK, "1"},  {"ab", CDB_NOMATCH, nullptr},  {"abcd", CDB_NOMATCH, nullptr},
        {"Key", CDB_OK, "2"},  {"key", CDB_NOMATCH, nullptr}, {"KEY", CDB_NOMATCH, nullptr},
        {"ab.c", CDB_OK, "3"}, {"", CDB_NOMATCH, nullptr},    {"abc ", CDB_NOMATCH, nullptr},
    };
    for (const auto &c : cases) {
        Got g = match(h, c.key);
        EXPECT_EQ(g.rc, c.rc) << '"' << c.key << '"';
        if (c.value != nullptr) {
            EXPECT_EQ(g.value, c.value) << c.key;
        }
    }
}

// Lines end at offsets 5, 14, 19, 24 and 32, so each expected position is the start of the line
// after the match.
TEST_F(CdbFile, RepeatedKeysInFileOrderWithPositions) {
    const std::string content = "k: 1\nother: x\nk: 2\nk: 3\ntail: y\n";
    cdb_handle_t *h = open(content);
    EXPECT_EQ(match(h, "k").value, "1");
    EXPECT_EQ(position(h), 5);
    EXPECT_EQ(nmatch(h, "k").value, "2");
    EXPECT_EQ(position(h), 19);
    EXPECT_EQ(nmatch(h, "k").value, "3");
    EXPECT_EQ(position(h), 24);
    EXPECT_EQ(nmatch(h, "k").rc, CDB_NOMATCH);
    // A search that finds nothing has read to the end and stays there, so asking again gives the
    // same answer.
    EXPECT_EQ(position(h), static_cast<off_t>(content.size()));
    EXPECT_EQ(nmatch(h, "k").rc, CDB_NOMATCH);

    // cdbmatch rewinds wherever the position is.
    EXPECT_EQ(match(h, "k").value, "1");
    EXPECT_EQ(match(h, "k").value, "1");
    EXPECT_EQ(read_entry(h).key, "other") << "cdbread continues after the match";
}

TEST_F(CdbFile, PositionIsTheDescriptorOffset) {
    cdb_handle_t *h = open("k: 1\nk: 2\nk: 3\n");
    EXPECT_EQ(match(h, "k").value, "1");
    // Code that moves the descriptor moves the reader.
    ASSERT_EQ(lseek(h->fd, 10, SEEK_SET), 10);
    // Each line takes 5 bytes, so offset 10 is the start of the third line. A reader that served
    // lines from data read earlier would answer 2.
    EXPECT_EQ(nmatch(h, "k").value, "3");
    ASSERT_EQ(lseek(h->fd, 0, SEEK_SET), 0);
    EXPECT_EQ(read_entry(h).value, "1");
    EXPECT_EQ(position(h), 5);
}

TEST_F(CdbFile, EveryLookupSeesTheFileAsItIsNow) {
    cdb_handle_t *h = open("k: old\nn: 1\nn: 2\n");
    EXPECT_EQ(match(h, "k").value, "old");
    EXPECT_EQ(match(h, "n").value, "1");
    int fd = ::open(path_.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Both writes keep the file's length: old lies at offsets 3 to 5 and the 2 of the last line at
    // 15, so line positions stay valid.
    ASSERT_EQ(pwrite(fd, "new", 3, 3), 3);
    ASSERT_EQ(pwrite(fd, "9", 1, 15), 1);
    ::close(fd);
    // The position is 12, the start of the last line. The first lookups may already have read that
    // line, yet the changed byte has to show.
    EXPECT_EQ(nmatch(h, "n").value, "9");
    EXPECT_EQ(match(h, "k").value, "new");
}

TEST_F(CdbFile, SyntaxErrorStopsAtTheLineAndTheScanContinuesBehindIt) {
    const std::string content = "a: 1\nbad line\nb: 2\n";
    cdb_handle_t *h = open(content);
    EXPECT_EQ(match(h, "a").value, "1") << "a bad line after the key does not matter";
    // The scan meets the malformed line before b. Five bytes of the first line and nine of the
    // second put the position at 14, where cdbnmatch can go on.
    EXPECT_EQ(match(h, "b").rc, CDB_SYNTAX);
    EXPECT_EQ(position(h), 14) << "just after the bad line";
    EXPECT_EQ(nmatch(h, "b").value, "2");
    EXPECT_EQ(match(h, "b").rc, CDB_SYNTAX) << "every cdbmatch passing the line fails again";
    // For an absent key too, the malformed line is reported first; the scan does not get to the
    // end where CDB_NOMATCH would follow.
    EXPECT_EQ(match(h, "zz").rc, CDB_SYNTAX);

    ASSERT_EQ(lseek(h->fd, 0, SEEK_SET), 0);
    EXPECT_EQ(read_entry(h).key, "a");
    EXPECT_EQ(read_entry(h).rc, CDB_SYNTAX);
    EXPECT_EQ(position(h), 14);
    EXPECT_EQ(read_entry(h).key, "b");
    EXPECT_EQ(read_entry(h).rc, CDB_NOMATCH);
}

TEST_F(CdbFile, ValueOutputMayBeNull) {
    cdb_handle_t *h = open("k: 1\nk: ${k2}\nk2: 2\n");
    // A null output turns the lookup into a test for existence. It still moves the position, so
    // the next calls find the second k and then none.
    EXPECT_EQ(cdbmatch(h, "k", nullptr), CDB_OK);
    EXPECT_EQ(position(h), 5);
    EXPECT_EQ(cdbnmatch(h, "k", nullptr), CDB_OK);
    EXPECT_EQ(cdbnmatch(h, "k", nullptr), CDB_NOMATCH);
    ASSERT_EQ(lseek(h->fd, 0, SEEK_SET), 0);
    EXPECT_EQ(cdbread(h, nullptr, nullptr), CDB_OK);
    char *v = &sentinel;
    // The read before took the first line, so this one takes the second. Its value is a reference,
    // resolved to the 2 that stands further down, and only the key is not wanted.
    EXPECT_EQ(cdbread(h, nullptr, &v), CDB_OK);
    EXPECT_STREQ(v, "2");
    std::free(v);
}

TEST_F(CdbFile, NullKeyMatchesNothing) {
    cdb_handle_t *h = open("k: 1\n");
    // A null key is an answer of its own, no match, and not an invalid handle. The empty string is
    // different: it can match a line that starts with a colon.
    EXPECT_EQ(match(h, nullptr).rc, CDB_NOMATCH);
    EXPECT_EQ(nmatch(h, nullptr).rc, CDB_NOMATCH);
}

// ---------------------------------------------------------------------------
// References.

struct RefCase {
    // The name becomes part of the test's name, and gtest allows only letters, digits and
    // underscores there.
    const char *name;
    std::string file;
    int rc;
    const char *value;  // for rc 0
};
void PrintTo(const RefCase &c, std::ostream *os) { *os << c.name; }

// chain(2, true) gives a: ${k1}, k1: ${k2}, k2: end, so the first argument is the number of
// lookups that resolving a takes. With false the last key refers on to plain, which needs one
// lookup more.
std::string chain(int references, bool ends_plain) {
    // a -> k1 -> ... -> k<references>, which holds a plain value or one
    // more reference to a plain value.
    std::string out = "a: ${k1}\n";
    for (int i = 1; i < references; ++i) out += "k" + std::to_string(i) + ": ${k" + std::to_string(i + 1) + "}\n";
    std::string last = "k" + std::to_string(references);
    out += ends_plain ? last + ": end\n" : last + ": ${plain}\nplain: end\n";
    return out;
}

class References : public CdbFile, public testing::WithParamInterface<RefCase> {};

TEST_P(References, MatchOfA) {
    const RefCase &c = GetParam();
    cdb_handle_t *h = open(c.file);
    Got g = match(h, "a");
    // The result decides whether there is a value to compare, so a wrong one ends the test here.
    ASSERT_EQ(g.rc, c.rc);
    if (c.rc == CDB_OK) {
        EXPECT_EQ(g.value, c.value);
    }
    // Success or not, the position is restored to just after the line of a.
    std::size_t line_of_a = c.file.compare(0, 2, "a:") == 0 ? 0 : c.file.find("\na:") + 1;
    // For the file where b comes first, line_of_a is 6 and its newline is at 13, so the expected
    // position is 14. Lookups of other keys must not show in it.
    EXPECT_EQ(position(h), static_cast<off_t>(c.file.find('\n', line_of_a) + 1));
}

// The C++ reader gives the same code, value and position, the value in an
// owner and none on failure.
TEST_P(References, CoreMatchOfA) {
    const RefCase &c = GetParam();
    cdb_handle_t *h = open(c.file);
    // Qualified, because the plain name match is the helper of this file that goes through the C
    // interface.
    orv::cdb::Found f = orv::cdb::match(h, "a");
    ASSERT_EQ(f.code, c.rc);
    if (c.rc == CDB_OK) {
        ASSERT_NE(f.value, nullptr);
        EXPECT_STREQ(f.value.get(), c.value);
    } else {
        EXPECT_EQ(f.value, nullptr);
    }
    // The position rule holds here as well: resolving may move the descriptor, but the caller
    // finds it just behind the line of a.
    std::size_t line_of_a = c.file.compare(0, 2, "a:") == 0 ? 0 : c.file.find("\na:") + 1;
    EXPECT_EQ(position(h), static_cast<off_t>(c.file.find('\n', line_of_a) + 1));
}

// A value is a reference only if all of it is ${...} with at least one byte between the braces;
// "${}}" therefore names the key }. Eight lookups are the limit: chain(8, true) resolves, while
// chain(8, false) and chain(9, true) would need a ninth and give CDB_RECURSIVE, the same code as a
// real loop.
INSTANTIATE_TEST_SUITE_P(
    Files, References,
    testing::Values(RefCase{"Resolved", "a: ${b}\nb: 42\n", CDB_OK, "42"},
                    RefCase{"SelfReference", "a: ${a}\n", CDB_RECURSIVE, nullptr},
                    RefCase{"Dangling", "a: ${zz}\n", CDB_DANGLING, nullptr},
                    RefCase{"InsideTextIsText", "a: x${b}\nb: 42\n", CDB_OK, "x${b}"},
                    RefCase{"TooShort", "a: ${}\n", CDB_OK, "${}"},
                    RefCase{"TextAfterIsText", "a: ${b}x\nb: 42\n", CDB_OK, "${b}x"},
                    RefCase{"NoDollar", "a: {b}\nb: 42\n", CDB_OK, "{b}"},
                    RefCase{"ShortestReference", "a: ${b}\nb: 42\n", CDB_OK, "42"},
                    RefCase{"KeyIsAllBetweenBraces", "a: ${}}\n}: brace\n", CDB_OK, "brace"},
                    RefCase{"FirstLineOfTheNamedKey", "a: ${b}\nb: 1\nb: 2\n", CDB_OK, "1"},
                    RefCase{"NamedKeyBeforeTheReference", "b: 42\na: ${b}\n", CDB_OK, "42"},
                    RefCase{"ResolvesToEmpty", "a: ${b}\nb:\n", CDB_OK, ""},
                    RefCase{"KeyWithSpaceIsDangling", "a: ${b c}\nb: 1\n", CDB_DANGLING, nullptr},
                    RefCase{"LoopThroughTwo", "a: ${b}\nb: ${a}\n", CDB_RECURSIVE, nullptr},
                    RefCase{"DanglingAtTheEndOfAChain", "a: ${b}\nb: ${c}\n", CDB_DANGLING, nullptr},
                    RefCase{"SyntaxErrorOnTheWay", "a: ${b}\nbroken\nb: 1\n", CDB_SYNTAX, nullptr},
                    RefCase{"ChainOfOne", chain(1, true), CDB_OK, "end"},
                    RefCase{"ChainOfSeven", chain(7, true), CDB_OK, "end"},
                    RefCase{"ChainOfEight", chain(8, true), CDB_OK, "end"},
                    RefCase{"EighthLookupFindsAReference", chain(8, false), CDB_RECURSIVE, nullptr},
                    RefCase{"ChainOfNine", chain(9, true), CDB_RECURSIVE, nullptr}),
    [](const testing::TestParamInfo<RefCase> &info) { return std::string(info.param.name); });

// The lines of r end at 8, 17, 30, 41 and 49. Were the position not restored after a resolution,
// cdbnmatch would go on from the line of x or y and skip lines of r or return them twice.
TEST_F(CdbFile, ResolutionDuringAnIterationKeepsItsPlace) {
    const std::string content = "r: ${x}\nr: plain\nx: 7\nr: ${y}\nr: ${none}\nr: last\ny: ${x}\n";
    cdb_handle_t *h = open(content);
    EXPECT_EQ(match(h, "r").value, "7");
    EXPECT_EQ(position(h), 8);
    EXPECT_EQ(nmatch(h, "r").value, "plain");
    // Takes two lookups, y at the end of the file and then x before the current line, so the
    // descriptor has moved both ways before it is put back to 30.
    EXPECT_EQ(nmatch(h, "r").value, "7");
    EXPECT_EQ(position(h), 30);
    EXPECT_EQ(nmatch(h, "r").rc, CDB_DANGLING);
    EXPECT_EQ(position(h), 41) << "after the dangling line, not where its lookup ended";
    EXPECT_EQ(nmatch(h, "r").value, "last");
    EXPECT_EQ(nmatch(h, "r").rc, CDB_NOMATCH);
}

TEST_F(CdbFile, ReadResolvesReferences) {
    cdb_handle_t *h = open("a: ${b}\nc: ${gone}\nb: 42\nd: ${d}\n");
    Got a = read_entry(h);
    ASSERT_EQ(a.rc, CDB_OK);
    EXPECT_EQ(a.key, "a");
    EXPECT_EQ(a.value, "42");
    EXPECT_EQ(position(h), 8);
    EXPECT_EQ(read_entry(h).rc, CDB_DANGLING);  // both outputs checked null
    // A failed resolution still consumes its own line, 8 + 11 bytes, so the next read goes on with
    // b. The self reference in the last line behaves the same way.
    EXPECT_EQ(position(h), 19);
    EXPECT_EQ(read_entry(h).value, "42");
    EXPECT_EQ(read_entry(h).rc, CDB_RECURSIVE);
    EXPECT_EQ(read_entry(h).rc, CDB_NOMATCH);
}

// ---------------------------------------------------------------------------
// Lines longer than the line buffer. The tail of an overlong line is never
// read as an entry of its own; an overlong entry whose tail holds more than
// whitespace is a syntax error, and the scan continues behind the whole line.

struct LongCase {
    const char *name;
    std::string content;
    // The key is compared only after CDB_OK; for an error it is left empty.
    std::vector<std::pair<int, std::string>> reads;    // cdbread: result and key, in order
    // Each lookup starts at the top of the file, so the expected result depends on what stands
    // before the key, not on the other lookups.
    std::vector<std::pair<std::string, int>> matches;  // cdbmatch: key and result
};
void PrintTo(const LongCase &c, std::ostream *os) { *os << c.name; }

std::string fill(std::size_t n, char c = 'v') { return std::string(n, c); }

// A value that runs past the line buffer and carries what would look like an
// entry line exactly where a second read of 2048 bytes would begin.
std::string planting_line() {
    // The head has 6 bytes and the filling 2042, so planted begins at offset 2048, just behind a
    // full line buffer.
    std::string head = "long: ";
    return head + fill(CDB_LINE_MAX - head.size()) + "planted: evil\n";
}

class LongLines : public CdbFile, public testing::WithParamInterface<LongCase> {};

TEST_P(LongLines, TailIsNeverAnEntry) {
    const LongCase &c = GetParam();
    cdb_handle_t *h = open(c.content);
    for (const auto &[rc, key] : c.reads) {
        Got r = read_entry(h);
        // Ends the test at the first difference; were a tail taken as an entry, all later reads
        // would be off by one.
        ASSERT_EQ(r.rc, rc) << key;
        if (rc == CDB_OK) {
            EXPECT_EQ(r.key, key);
        }
        // Holds after errors too: however long the line in the file, the buffer has at most
        // CDB_LINE_MAX characters before its NUL.
        EXPECT_LE(std::strlen(h->line), static_cast<std::size_t>(CDB_LINE_MAX));
    }
    // No remainder of a long last line may turn up as a further entry.
    EXPECT_EQ(read_entry(h).rc, CDB_NOMATCH);
    for (const auto &[key, rc] : c.matches) EXPECT_EQ(match(h, key.c_str()).rc, rc) << key;
}

// The limit is met exactly by "key: " plus 2043 bytes, 2048 in all; one byte more is a syntax
// error. Overlong comments and blank lines are skipped, and a tail of whitespace is trimmed, so
// these do not stop a lookup of a later key. After an overlong entry such a lookup gives
// CDB_SYNTAX, although cdbread can go on behind it.
INSTANTIATE_TEST_SUITE_P(
    Files, LongLines,
    testing::Values(
        LongCase{"PlantedKey",
                 planting_line() + "after: ok\n",
                 {{CDB_SYNTAX, ""}, {CDB_OK, "after"}},
                 {{"planted", CDB_SYNTAX}, {"long", CDB_SYNTAX}}},
        LongCase{"PlantedKeyOnTheLastLine",
                 "first: 1\n" + planting_line(),
                 {{CDB_OK, "first"}, {CDB_SYNTAX, ""}},
                 {{"first", CDB_OK}, {"planted", CDB_SYNTAX}}},
        LongCase{"PlantedWithoutNewline",
                 "first: 1\n" + planting_line().substr(0, planting_line().size() - 1),
                 {{CDB_OK, "first"}, {CDB_SYNTAX, ""}},
                 {{"planted", CDB_SYNTAX}}},
        LongCase{"HugeLineAcrossBlocks",
                 "big: " + fill(100000) + "\nafter: ok\n",
                 {{CDB_SYNTAX, ""}, {CDB_OK, "after"}},
                 {{"after", CDB_SYNTAX}}},
        LongCase{"LongCommentIsSkipped", "#" + fill(5000) + "\nafter: ok\n", {{CDB_OK, "after"}}, {{"after", CDB_OK}}},
        LongCase{"LongCommentWithPlant",
                 "#" + fill(CDB_LINE_MAX - 1) + "planted: evil\nafter: ok\n",
                 {{CDB_OK, "after"}},
                 {{"planted", CDB_NOMATCH}, {"after", CDB_OK}}},
        LongCase{"LongBlankLine", fill(5000, ' ') + "\nafter: ok\n", {{CDB_OK, "after"}}, {{"after", CDB_OK}}},
        LongCase{"WhitespaceTailIsTrimmed",
                 "key: v" + fill(4000, ' ') + "\t\nafter: ok\n",
                 {{CDB_OK, "key"}, {CDB_OK, "after"}},
                 {{"key", CDB_OK}, {"after", CDB_OK}}},
        LongCase{"ExactlyFullThenNewline",
                 "key: " + fill(CDB_LINE_MAX - 5) + "\nafter: ok\n",
                 {{CDB_OK, "key"}, {CDB_OK, "after"}},
                 {{"after", CDB_OK}}},
        LongCase{"ExactlyFullAtTheEnd", "key: " + fill(CDB_LINE_MAX - 5), {{CDB_OK, "key"}}, {{"key", CDB_OK}}},
        LongCase{"OneByteTooLong",
                 "key: " + fill(CDB_LINE_MAX - 4) + "\nafter: ok\n",
                 {{CDB_SYNTAX, ""}, {CDB_OK, "after"}},
                 {{"after", CDB_SYNTAX}}}),
    [](const testing::TestParamInfo<LongCase> &info) { return std::string(info.param.name); });

TEST_F(CdbFile, LongestValueIsReturnedWhole) {
    // 2047 bytes and the newline: the longest line the format allows.
    std::string value = fill(CDB_LINE_MAX - 1 - 3);
    // The 3 taken off the filling is the length of "k: ", so the line has 2047 bytes and its
    // newline is the 2048th.
    std::string content = "k: " + value + "\nnext: 1\n";
    cdb_handle_t *h = open(content);
    Got g = match(h, "k");
    ASSERT_EQ(g.rc, CDB_OK);
    EXPECT_EQ(g.value, value);
    EXPECT_EQ(position(h), static_cast<off_t>(CDB_LINE_MAX));

    // The line buffer's full 2048 bytes of data, newline beyond it.
    std::string full = fill(CDB_LINE_MAX - 3);
    // Opening again replaces the handle held by the fixture, so h has to be set anew. This line
    // has 3 + 2045 bytes, and its newline lies one byte past a full buffer.
    h = open("k: " + full + "\nnext: 1\n");
    g = match(h, "k");
    ASSERT_EQ(g.rc, CDB_OK);
    EXPECT_EQ(g.value, full);
    EXPECT_EQ(position(h), static_cast<off_t>(CDB_LINE_MAX + 1)) << "after the newline";
}

TEST_F(CdbFile, OverlongLinePositionIsAfterItsNewline) {
    std::string line = "big: " + fill(10000) + "\n";
    cdb_handle_t *h = open("a: 1\n" + line + "b: 2\n");
    EXPECT_EQ(match(h, "b").rc, CDB_SYNTAX);
    // 5 bytes for the first line and 10006 for the long one. The scan has to consume the whole
    // line, though the buffer holds only its beginning; otherwise the next search would start
    // inside it.
    EXPECT_EQ(position(h), static_cast<off_t>(5 + line.size()));
    EXPECT_EQ(nmatch(h, "b").value, "2");
}

// ---------------------------------------------------------------------------
// Files larger than one read: lines cross the reader's block boundaries.

TEST_F(CdbFile, ManyLinesReadBackExactlyWithTheirPositions) {
    std::string content;
    std::vector<std::pair<std::string, off_t>> lines;  // value and position after
    for (int i = 0; i < 4000; ++i) {
        // The filling runs from 0 to 89 bytes and its letter changes with each line, so line ends
        // fall at shifting places within a block and a mixed-up value is noticed. For i = 5 the
        // value is 5fffff.
        std::string value = std::to_string(i) +
                            fill(static_cast<std::size_t>(i * 37 % 90), static_cast<char>('a' + i % 26));
        // Every seventh key has a comment line in front, which moves the offsets without giving an
        // entry.
        content += (i % 7 == 0 ? "# comment " + std::to_string(i) + "\n" : "");
        content += "key" + std::to_string(i) + ": " + value + "\n";
        // The size right after appending is the offset just behind this line's newline, the
        // position the reader must report.
        lines.emplace_back(value, static_cast<off_t>(content.size()));
    }
    cdb_handle_t *h = open(content);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Got r = read_entry(h);
        // ASSERT in this loop, so the first wrong line ends the test and does not bring thousands
        // of follow-on reports.
        ASSERT_EQ(r.rc, CDB_OK) << i;
        ASSERT_EQ(r.key, "key" + std::to_string(i));
        ASSERT_EQ(r.value, lines[i].first);
        ASSERT_EQ(position(h), lines[i].second) << i;
    }
    EXPECT_EQ(read_entry(h).rc, CDB_NOMATCH);
    // Each lookup scans from the top, so a sample of 31 keys is taken, 0 to 3990. As 133 is a
    // multiple of 7, every one of them follows a comment line.
    for (std::size_t i = 0; i < lines.size(); i += 133) {
        std::string key = "key" + std::to_string(i);
        Got g = match(h, key.c_str());
        ASSERT_EQ(g.rc, CDB_OK) << key;
        EXPECT_EQ(g.value, lines[i].first);
        EXPECT_EQ(position(h), lines[i].second) << key;
    }
}

// ---------------------------------------------------------------------------
// Handles.

TEST(CdbHandle, OpenFailuresReturnNullWithErrno) {
    // Cleared first, so a value left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(cdbopen("/nonexistent/dir/file.cdb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(cdbopen(nullptr), nullptr);
    // For a null path only some error is required, not a particular one.
    EXPECT_NE(errno, 0);
}

TEST(CdbHandle, OpenSetsTagCursorAndStart) {
    TempTree tree;
    // The temporary path string lives until the end of this statement, long enough for the call.
    // The handle is a raw one, so the test closes it itself.
    cdb_handle_t *h = cdbopen(tree.write("a.cdb", "k: 1\n").c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->tag, CDB_OPEN_TAG);
    EXPECT_EQ(h->cursor, 0);
    EXPECT_NE(h->line, nullptr);
    EXPECT_EQ(lseek(h->fd, 0, SEEK_CUR), 0);
    EXPECT_EQ(fcntl(h->fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    // Saved beforehand, because the handle must not be read once cdbclose has had it.
    int fd = h->fd;
    cdbclose(h);
    // F_GETFD fails on a number that is not open. Nothing may be opened between the close and this
    // check, or the number could be in use again.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "cdbclose closes the descriptor";
    // Closing null must do nothing, as free does.
    cdbclose(nullptr);
}

TEST(CdbHandle, OperationsOnAHandleWithoutTheOpenTagGiveInvalidHandle) {
    TempTree tree;
    std::string path = tree.write("a.cdb", "k: 1\n");
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // One byte more than the longest line part, for the closing NUL, as in a real handle.
    char line[CDB_LINE_MAX + 1] = {};
    // A closed handle has its tag cleared; the descriptor and buffer here
    // are real, so only the tag test stops the reader from answering.
    for (uint32_t tag : {0u, CDB_OPEN_TAG + 1, ~CDB_OPEN_TAG}) {
        // Zero, the neighbouring value and the complement: the tag has to match as a whole. Handle
        // and buffer are local variables here.
        cdb_handle_t fake{tag, fd, line, 0};
        EXPECT_EQ(match(&fake, "k").rc, CDB_BADHANDLE) << tag;
        EXPECT_EQ(nmatch(&fake, "k").rc, CDB_BADHANDLE) << tag;
        EXPECT_EQ(read_entry(&fake).rc, CDB_BADHANDLE) << tag;
        // If cdbclose went by the pointers and not by the tag, it would release memory that is not
        // from the heap and close fd while later rounds still need it.
        cdbclose(&fake);  // left alone
        EXPECT_EQ(fake.tag, tag);
        EXPECT_NE(fcntl(fd, F_GETFD), -1) << "cdbclose left the descriptor open";
    }
    // The offset has not moved, so none of the refused calls read from the descriptor.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    ::close(fd);
    EXPECT_EQ(match(nullptr, "k").rc, CDB_BADHANDLE);
    EXPECT_EQ(nmatch(nullptr, "k").rc, CDB_BADHANDLE);
    EXPECT_EQ(read_entry(nullptr).rc, CDB_BADHANDLE);
}

// Each open has its own file offset, and the offset is the position, so the interleaved lookups
// below do not disturb each other. Descriptors made with dup would share one.
TEST(CdbHandle, HandlesOnTheSameFileAreIndependent) {
    TempTree tree;
    std::string path = tree.write("a.cdb", "k: 1\nk: 2\nk: 3\n");
    orv::Cdb one = orv::Cdb::open(path);
    orv::Cdb two = orv::Cdb::open(path);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(match(one.get(), "k").value, "1");
    EXPECT_EQ(nmatch(one.get(), "k").value, "2");
    EXPECT_EQ(match(two.get(), "k").value, "1");
    EXPECT_EQ(nmatch(one.get(), "k").value, "3");
    EXPECT_EQ(nmatch(two.get(), "k").value, "2");
}

// ---------------------------------------------------------------------------
// Error texts.

TEST(CdbErrors, TextsOfTheCodes) {
    // Codes 0 to 6 have texts of their own. The first number past them, negative ones and the
    // smallest int all have to give the fallback text, so no code may index outside the table.
    struct {
        int code;
        const char *text;
    } cases[] = {
        {0, "no error"},       {1, "no matching key found"}, {2, "malloc failed"},
        {3, "invalid handle"}, {4, "recursive references"},  {5, "dangling reference"},
        {6, "syntax error"},   {7, "unknown error"},         {42, "unknown error"},
        {-1, "unknown error"}, {INT_MIN, "unknown error"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(cdb_sperrno(c.code), c.text) << c.code;
        // Capture starts and ends in every round, since the captured text is compared for one code
        // at a time.
        testing::internal::CaptureStderr();
        cdb_perror(c.code, "x");
        // Code 0 is followed by an additional newline, so the output is "x: no error" and an empty
        // line; the other codes end with one newline.
        std::string expected = std::string("x: ") + c.text + (c.code == 0 ? "\n\n" : "\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << c.code;
    }
}

TEST(CdbErrors, PerrorPrefixIsWrittenAsGiven) {
    testing::internal::CaptureStderr();
    // The %s must come out as it is, so the prefix may not be used as a format string. A null
    // prefix gives an empty one and the line starts with the colon.
    cdb_perror(CDB_NOMATCH, "get key %s");
    cdb_perror(CDB_SYNTAX, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "get key %s: no matching key found\n: syntax error\n");
}

}  // namespace
