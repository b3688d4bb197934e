// The pattern compiler and matcher: every construct of the language, the
// examples of the manual pages, the points the language leaves open,
// invalid patterns, the C-style forms, damaged blocks, and a comparison
// against a plain backtracking matcher on generated patterns.
#include "platform/regcmp/regcmp.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/regcmp/regcmp_program.hpp"

namespace {

using orv::re::Captures;
using orv::re::prog::Engine;

// Every matcher that can be forced, and the automatic choice.
constexpr Engine kForced[] = {Engine::kBacktrack, Engine::kSimulate, Engine::kDfa, Engine::kReverse,
                              Engine::kPrefilter};
constexpr Engine kEngines[] = {Engine::kAuto, Engine::kBacktrack, Engine::kSimulate,
                               Engine::kDfa,  Engine::kReverse,   Engine::kPrefilter};

// Shrinks the memory of this thread's DFAs for a scope.
class DfaMemory {
public:
    explicit DfaMemory(std::size_t bytes) : old_(orv::re::prog::set_dfa_memory(bytes)) {}
    ~DfaMemory() { orv::re::prog::set_dfa_memory(old_); }

private:
    std::size_t old_;
};

struct FreeBlock {
    void operator()(char *p) const { std::free(p); }
};
using Block = std::unique_ptr<char, FreeBlock>;

Block compiled(std::string_view pattern) { return Block(orv::re::compile(pattern)); }

// A search result in a compact form that reads like a table row:
// "-" for no match, else "@start{matched text}" followed by " $n{text}" for
// every return value that was set.
std::string outcome(const char *block, std::string_view subject, Engine engine) {
    std::size_t start = 0, end = 0;
    Captures caps;
    if (!orv::re::prog::search_with(engine, block, orv::re::kMaxBlock, subject, &start, &end, &caps)) return "-";
    std::string out = "@" + std::to_string(start) + "{" + std::string(subject.substr(start, end - start)) + "}";
    for (int n = 0; n < orv::re::kReturnValues; ++n) {
        if (caps.value[n]) out += " $" + std::to_string(n) + "{" + std::string(*caps.value[n]) + "}";
    }
    return out;
}

// Long texts in failure messages are cut to their start and length.
std::string shorten(std::string_view s) {
    if (s.size() <= 60) return std::string(s);
    return std::string(s.substr(0, 40)) + "...(" + std::to_string(s.size()) + " bytes)";
}

struct Case {
    std::string pattern;
    std::string subject;
    std::string expected;  // as outcome() writes it
};

// Runs each case through every matcher and the automatic choice: all must
// give the expected outcome.
void check_table(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        Block b = compiled(c.pattern);
        ASSERT_NE(b, nullptr) << "pattern " << shorten(c.pattern);
        for (Engine e : kEngines) {
            std::string got = outcome(b.get(), c.subject, e);
            EXPECT_TRUE(got == c.expected)
                << "pattern '" << shorten(c.pattern) << "' subject '" << shorten(c.subject) << "' engine "
                << static_cast<int>(e) << ": got " << shorten(got) << ", expected " << shorten(c.expected);
        }
    }
}

std::string bytes(const char *s, std::size_t n) { return std::string(s, n); }

TEST(RegcmpSyntax, OrdinaryCharactersDotAndBytes) {
    check_table({
        {"abc", "xxabcxx", "@2{abc}"},
        {"abc", "abxabd", "-"},
        {"a.c", "abc", "@0{abc}"},
        {"a.c", "a\nc", "-"},
        {"a.c", "a\nca-c", "@3{a-c}"},
        {"a.c",
         "a\x80"
         "c",
         "@0{a\x80"
         "c}"},
        {"a.c", bytes("a\0c", 3), "@0{" + bytes("a\0c", 3) + "}"},
        {"\xe9t\xe9", "caf\xe9t\xe9", "@3{\xe9t\xe9}"},
        {"line\nnext", "a line\nnext", "@2{line\nnext}"},
    });
}

TEST(RegcmpSyntax, Brackets) {
    check_table({
        {"[abc]+", "xxbcay", "@2{bca}"},
        {"[a-c]+", "dcbae", "@1{cba}"},
        {"[a-cx-z0-9]+", "-b9y-", "@1{b9y}"},
        {"[^a-c]+", "abxyzc", "@2{xyz}"},
        {"[^a]", "\n", "-"},  // a negated set never matches a newline
        {"[^a]+", "b\nc", "@0{b}"},
        {"[\n]", "x\n", "@1{\n}"},  // a set that names the newline matches it
        {"[.*[\\]+", "x.*[\\y", "@1{.*[\\}"},
        {"[.]", "a", "-"},
        {"[\x80-\xff]+",
         "a\x81\xfe"
         "b",
         "@1{\x81\xfe}"},  // byte order, unsigned
        {"[\x01-\x7f]", "\x80\xff", "-"},
        {"[^\x80-\xff]+",
         "\xc3\xa9"
         "ab\xff",
         "@2{ab}"},
        {"[a-a]", "ba", "@1{a}"},
    });
}

TEST(RegcmpSyntax, BracketsWithCloseAndDash) {
    check_table({
        {"[]-]+", "a]-]b", "@1{]-]}"},
        {"[]a]+", "x]a]y", "@1{]a]}"},
        {"[]]", "a]", "@1{]}"},
        {"[^]]+", "]]ab]", "@2{ab}"},
        {"[^]a]+", "]abc]", "@2{bc}"},
        {"[a-]+", "x-a-y", "@1{-a-}"},
        {"[-a]+", "x-a-y", "@1{-a-}"},
        {"[^-]+", "--ab-", "@2{ab}"},
        {"[^-a]+", "a-bc", "@2{bc}"},
        {"[--/]+", "a-./b", "@1{-./}"},    // a range from '-' to '/'
        {"[a-c-e]+", "x-eby", "@1{-eb}"},  // '-' right after a range is literal
        {"[a-c-e]", "d", "-"},
    });
}

TEST(RegcmpSyntax, Repetitions) {
    check_table({
        {"a*", "aaab", "@0{aaa}"},
        {"a*", "baaa", "@0{}"},  // the empty match at 0 is leftmost
        {"ba*", "xbaaa", "@1{baaa}"},
        {"a+", "baaa", "@1{aaa}"},
        {"a+", "bbb", "-"},
        {"a{3}", "aaaa", "@0{aaa}"},
        {"a{3}", "aabaa", "-"},
        {"a{2,}", "baaaaa", "@1{aaaaa}"},
        {"a{2,}", "aba", "-"},
        {"a{2,3}", "aaaaa", "@0{aaa}"},
        {"a{2,3}", "abaa", "@2{aa}"},
        {"a{0,1}b", "ab", "@0{ab}"},
        {"a{0,1}b", "cb", "@1{b}"},
        {"xa{0}y", "xy", "@0{xy}"},
        {"xa{0,0}y", "xay", "-"},
        {"x[0-9]{1,2}y", "x123y x12y", "@6{x12y}"},
        {"(ab)+", "ababa", "@0{abab}"},
        {"(ab){2}c", "abababc", "@2{ababc}"},
        {"(a{2}){2}", "aaa aaaa", "@4{aaaa}"},
        {"((ab)*c)+", "ababcabcc", "@0{ababcabcc}"},
        {".*", "ab\ncd", "@0{ab}"},
        {"[^ ]+ [^ ]+$", "one two three", "@4{two three}"},
    });
}

TEST(RegcmpSyntax, CountedBoundsAtTheirLimits) {
    const std::string a255(255, 'a');
    check_table({
        {"a{255}", a255 + "a", "@0{" + a255 + "}"},
        {"a{255}", std::string(254, 'a'), "-"},
        {"a{0,255}", a255 + "a", "@0{" + a255 + "}"},
        {"a{255,255}b", a255 + "b", "@0{" + a255 + "b}"},
        {"a{255,}", a255 + "aa", "@0{" + a255 + "aa}"},
        {"x{007}", "xxxxxxxx", "@0{xxxxxxx}"},  // leading zeros are read as decimal
    });
}

TEST(RegcmpSyntax, AnchorsAndEscapes) {
    check_table({
        {"^ab", "ab", "@0{ab}"},
        {"^ab", "cab", "-"},
        {"^a*", "bab", "@0{}"},
        {"ab$", "abab", "@2{ab}"},
        {"ab$", "aba", "-"},
        {"a$", "a\n", "-"},  // only the very end of the subject, not before a newline
        {"^$", "", "@0{}"},
        {"^$", "a", "-"},
        {"$", "abc", "@3{}"},
        {"^", "abc", "@0{}"},
        {"", "abc", "@0{}"},
        {"", "", "@0{}"},
        {"^abc$", "abc", "@0{abc}"},
        {"^abc$", "abcabc", "-"},
        {"\\(a\\)", "(a)", "@0{(a)}"},
        {"\\$", "a$b", "@1{$}"},
        {"a\\$", "a$", "@0{a$}"},
        {"\\.", "a.", "@1{.}"},
        {"\\*\\+", "a*+", "@1{*+}"},
        {"\\[x]", "[x]", "@0{[x]}"},
        {"a\\{2}", "a{2}", "@0{a{2}}"},
        {"\\\\", "a\\", "@1{\\}"},
        {"\\^a", "^a", "@0{^a}"},
        {"\\a", "ba", "@1{a}"},
    });
}

TEST(RegcmpSyntax, CharactersThatAreOrdinaryHere) {
    check_table({
        {"a?", "a?", "@0{a?}"},
        {"a?b", "ab", "-"},
        {"a|b", "b", "-"},
        {"a|b", "a|b", "@0{a|b}"},
        {"a$b", "a$b", "@0{a$b}"},
        {"a$0", "a$0", "@0{a$0}"},  // $n only directly after ')'
        {"x^y", "x^y", "@0{x^y}"},  // ^ only at the very start
        {"(^a)", "^a", "@0{^a}"},
        {"(a)$b", "a$b", "@0{a$b}"},  // ')' '$' without a digit: an ordinary '$'
        {"(a)$", "ab a", "@3{a}"},    // ... unless it ends the pattern
        {"a$$", "a$", "@0{a$}"},
        {"\\)$0", "x)$0", "@1{)$0}"},        // after an escaped ')' too
        {"(a$)$0", "a$b", "@0{a$} $0{a$}"},  // '$' ending a group is ordinary
        {"$a", "$a", "@0{$a}"},
        {"a}", "a}", "@0{a}}"},
        {"]", "a]", "@1{]}"},
        {"a{2}}", "aa}", "@0{aa}}"},
    });
}

TEST(RegcmpManual, ExamplesFromTheManualPages) {
    check_table({
        {"([A-Za-z][A-Za-z0-9]{0,7})$0", "012Testing345", "@3{Testing3} $0{Testing3}"},
        {"([A-Za-z][A-Za-z0-9_]*)$0", "  foo_1 bar", "@2{foo_1} $0{foo_1}"},
        {"^x", "ax", "-"},
        {"[]-]+", "a]-]b", "@1{]-]}"},
        {"([2-9][01][1-9])$0 *([2-9][0-9]{2})$1[ -]{0,1}([0-9]{4})$2", "201 555-1234",
         "@0{201 555-1234} $0{201} $1{555} $2{1234}"},
    });
}

TEST(RegcmpCaptures, ReturnValues) {
    check_table({
        {"(a)$0", "ba", "@1{a} $0{a}"},
        {"()$3", "xy", "@0{} $3{}"},  // an empty group takes part with empty text
        {"(a)$9(b)$0", "ab", "@0{ab} $0{b} $9{a}"},
        {"((a)$1b)$0", "ab", "@0{ab} $0{ab} $1{a}"},
        {"(a)$0$", "aa", "@1{a} $0{a}"},
        {"(a)(b)$1", "ab", "@0{ab} $1{b}"},  // a group without $n stores nothing
        {"(a)$0(b)$1(c)$2(d)$3(e)$4(f)$5(g)$6(h)$7(i)$8(j)$9", "abcdefghij",
         "@0{abcdefghij} $0{a} $1{b} $2{c} $3{d} $4{e} $5{f} $6{g} $7{h} $8{i} $9{j}"},
        {"Node ([0-9]+)$0 joined (.*)$1", "Node 12 joined clu", "@0{Node 12 joined clu} $0{12} $1{clu}"},
    });
}

TEST(RegcmpCaptures, RepeatedGroupsGiveTheirLastIteration) {
    check_table({
        {"([a-z])$0+", "abc1", "@0{abc} $0{c}"},
        {"([a-z][0-9])$0*x", "a1b2c3x", "@0{a1b2c3x} $0{c3}"},
        {"(([a-z])$1[0-9])$0{2}", "a1b2c3", "@0{a1b2} $0{b2} $1{b}"},
        {"(([a-z])$1[0-9])$0{1,5}", "a1b2c3", "@0{a1b2c3} $0{c3} $1{c}"},
        // The inner group took part in the first iteration only: it keeps
        // that text.
        {"((a)$1{0,1}b)$0+", "abb", "@0{abb} $0{b} $1{a}"},
        // An iteration that fails half way does not count.
        {"((a)$1b)$0*", "abac", "@0{ab} $0{ab} $1{a}"},
    });
}

TEST(RegcmpCaptures, PriorityIsGreedyNotLongest) {
    check_table({
        // a* takes both a's, so the group cannot match and is skipped: the
        // match is "aa" although "aab" would be longer.
        {"a*(ab)$0{0,1}", "aab", "@0{aa}"},
        {"(a*)$0(a*)$1", "aaa", "@0{aaa} $0{aaa} $1{}"},
        {"(a{0,2})$0(a*)$1", "aaaa", "@0{aaaa} $0{aa} $1{aa}"},
        {"(.*)$0:(.*)$1", "a:b:c", "@0{a:b:c} $0{a:b} $1{c}"},
        {"(a+)$0(a+)$1", "aaaa", "@0{aaaa} $0{aaa} $1{a}"},
        {"(a+)$0(a*)$1b", "aaab", "@0{aaab} $0{aaa} $1{}"},
        {"([0-9]*)$0([0-9]{2})$1", "12345", "@0{12345} $0{123} $1{45}"},
        {"x*", "aaxx", "@0{}"},                  // an empty match at 0 beats "xx" at 2
        {"(b+)$0", "abbcbbb", "@1{bb} $0{bb}"},  // leftmost beats longest
        {"(a|b)+", "xa|ba|b", "@1{a|ba|b}"},     // '|' is an ordinary character
    });
}

// The rule that ends a loop whose body matched the empty text: the matcher
// never goes on twice from the same place of the pattern at the same
// position, so such a loop is left rather than entered again.
TEST(RegcmpCaptures, LoopsOverEmptyText) {
    check_table({
        {"(a*)$0*b", "b", "@0{b} $0{}"},
        {"(a*)$0+b", "b", "@0{b} $0{}"},
        {"(a*)$0*", "aab", "@0{aa} $0{aa}"},
        {"(a*)$0+", "aab", "@0{aa} $0{aa}"},
        {"(()$1)$0*x", "x", "@0{x} $0{} $1{}"},
        {"((a*)*)*b", "aaab", "@0{aaab}"},
        {"(a{0,1})$0{3}b", "ab", "@0{ab} $0{}"},  // counted copies may each match empty
    });
}

TEST(RegcmpCaptures, GroupsThatTakeNoPartLeaveTheirValue) {
    struct Row {
        const char *pattern;
        const char *subject;
        std::string took_part;  // the return values that are set; all others keep their value
    };
    const Row rows[] = {
        {"(x)$0{0,1}y", "y", ""}, {"(a)$1*b", "b", ""},          {"(a)$2{0}b", "ab", ""},
        {"b(a)$3*", "b", ""},     {"((x)$4{0,1}y)$0", "y", "0"}, {"(a)$5{0,1}(b)$6", "b", "6"},
    };
    const std::string_view sentinel = "old";
    for (const Row &r : rows) {
        Block b = compiled(r.pattern);
        ASSERT_NE(b, nullptr) << r.pattern;
        for (Engine e : kForced) {
            Captures caps;
            for (auto &v : caps.value) v = sentinel;
            ASSERT_TRUE(orv::re::prog::search_with(e, b.get(), orv::re::kMaxBlock, r.subject, nullptr, nullptr, &caps))
                << r.pattern;
            for (int n = 0; n < orv::re::kReturnValues; ++n) {
                bool set = r.took_part.find(static_cast<char>('0' + n)) != std::string::npos;
                EXPECT_EQ(caps.value[n] != std::optional<std::string_view>(sentinel), set) << r.pattern << " $" << n;
            }
        }
        // The C form leaves the bytes of those buffers as they were.
        char buffers[10][8];
        char *ret[10];
        for (int n = 0; n < 10; ++n) {
            std::strcpy(buffers[n], "keep");
            ret[n] = buffers[n];
        }
        ASSERT_NE(orv_regex(b.get(), r.subject, nullptr, ret, sizeof buffers[0]), nullptr);
        for (int n = 0; n < 10; ++n) {
            bool set = r.took_part.find(static_cast<char>('0' + n)) != std::string::npos;
            EXPECT_EQ(std::strcmp(buffers[n], "keep") != 0, set) << r.pattern << " $" << n;
        }
    }
}

TEST(RegcmpInvalid, PatternsThatDoNotCompile) {
    const std::string deep_ok = std::string(orv::re::kMaxNesting, '(') + "a" + std::string(orv::re::kMaxNesting, ')');
    const std::string too_deep = std::string(orv::re::kMaxNesting + 1, '(') + "a" +
                                 std::string(orv::re::kMaxNesting + 1, ')');
    ASSERT_NE(compiled(deep_ok), nullptr);
    const char *invalid[] = {
        // parentheses
        "(",
        "(a",
        "a)",
        ")",
        "((a)",
        "a))((",
        "(a))",
        // brackets
        "[",
        "[a",
        "[]",
        "[^]",
        "[]a",
        "[z-a]",
        "[9-0]x",
        // backslash at the end
        "\\",
        "a\\",
        // a quantifier with nothing to repeat, or a second quantifier
        "*a",
        "+a",
        "{2}a",
        "(*a)",
        "^*",
        "^+a",
        "a**",
        "a*+",
        "a+*",
        "a{2}*",
        "a{2}{3}",
        "a*{2}",
        // bad braces
        "a{",
        "a{2",
        "a{2,",
        "a{2,3",
        "a{x}",
        "a{,3}",
        "a{}",
        "a{-1}",
        "a{ 2}",
        "a{2 }",
        "a{2,x}",
        "a{2;3}",
        // bounds
        "a{3,2}",
        "a{256}",
        "a{0,256}",
        "a{256,}",
        "a{1000}",
        "a{99999999999999999999}",
        // a return value used twice
        "(a)$0(b)$0",
        "((a)$5)$5",
    };
    for (const char *p : invalid) {
        char *b = orv::re::compile(p);
        EXPECT_EQ(b, nullptr) << "pattern '" << p << "' compiled";
        std::free(b);
    }
    EXPECT_EQ(compiled(too_deep), nullptr);
}

TEST(RegcmpInvalid, ExpansionIsBounded) {
    struct Row {
        std::string pattern;
        bool compiles;
    };
    const Row rows[] = {
        {"(a{10}){200}", true},
        {"([a-z]{255}){4}", true},
        {"(a{200}){200}", false},
        {"((a{255}){255}){255}", false},
        {"(((((((((((a{255}){255}){255}){255}){255}){255}){255}){255}){255}){255}){255})", false},
        {std::string(3000, 'a') + "b", true},  // the block holds the program twice:
        {std::string(4500, 'a'), false},       // forward and reversed
    };
    for (const Row &r : rows) {
        Block b = compiled(r.pattern);
        EXPECT_EQ(b != nullptr, r.compiles) << r.pattern.substr(0, 40);
        if (b) {
            EXPECT_LE(orv::re::compiled_size(b.get()), orv::re::kMaxBlock);
        }
    }
}

TEST(RegcmpCompile, PartsAreJoinedBeforeParsing) {
    struct Row {
        std::initializer_list<std::string_view> parts;
        std::string subject;
        std::string expected;
    };
    const Row rows[] = {
        {{"^a", "b$"}, "ab", "@0{ab}"},       {{"^a", "b$"}, "abb", "-"},
        {{"(a)", "$0"}, "xa", "@1{a} $0{a}"},  // the $n may start the next part
        {{"[]", "-]+"}, "]-", "@0{]-}"},      {{}, "abc", "@0{}"},
        {{"", "", "x"}, "ax", "@1{x}"},
    };
    for (const Row &r : rows) {
        Block b(orv::re::compile(r.parts));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(outcome(b.get(), r.subject, Engine::kAuto), r.expected);
    }
    Block broken(orv::re::compile({"(a", ""}));
    EXPECT_EQ(broken, nullptr);
}

TEST(RegcmpCForms, RegcmpJoinsItsArguments) {
    Block b(orv_regcmp("([0-9]+)$0", " ", "(", "[a-z]+)$1", static_cast<char *>(nullptr)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(outcome(b.get(), "id 42 up", Engine::kAuto), "@3{42 up} $0{42} $1{up}");
    EXPECT_EQ(orv_regcmp(nullptr), nullptr);
    EXPECT_EQ(orv_regcmp("(", "a", static_cast<char *>(nullptr)), nullptr);
}

TEST(RegcmpCForms, RegexReportsPositionsAndFillsBuffers) {
    Block b(orv_regcmp("([a-z]+)$0=([0-9]*)$1(x)$2{0,1}", static_cast<char *>(nullptr)));
    ASSERT_NE(b, nullptr);
    const char *subject = "  key=123;";
    char v0[8], v1[8], v2[8], v3[8];
    std::strcpy(v2, "keep");
    std::strcpy(v3, "keep");
    char *ret[10] = {v0, v1, v2, v3};
    const char *loc1 = nullptr;
    const char *after = orv_regex(b.get(), subject, &loc1, ret, sizeof v0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(loc1, subject + 2);
    EXPECT_EQ(after, subject + 9);
    EXPECT_STREQ(v0, "key");
    EXPECT_STREQ(v1, "123");
    EXPECT_STREQ(v2, "keep");  // $2 took no part
    EXPECT_STREQ(v3, "keep");  // no $3 in the pattern

    EXPECT_EQ(orv_regex(b.get(), "   ", &loc1, ret, sizeof v0), nullptr);
    EXPECT_EQ(orv_regex(nullptr, subject, nullptr, ret, sizeof v0), nullptr);
    EXPECT_EQ(orv_regex(b.get(), nullptr, nullptr, ret, sizeof v0), nullptr);
    EXPECT_EQ(orv_regex(b.get(), subject, nullptr, nullptr, 0), subject + 9);
}

TEST(RegcmpCForms, RegexTruncatesToTheBufferSize) {
    Block b(orv_regcmp("(.*)$0", static_cast<char *>(nullptr)));
    ASSERT_NE(b, nullptr);
    struct Row {
        std::size_t size;
        std::string expected;
    };
    const Row rows[] = {{1, ""}, {2, "a"}, {6, "abcde"}, {7, "abcdef"}, {8, "abcdef"}, {256, "abcdef"}};
    for (const Row &r : rows) {
        char buf[300];
        std::memset(buf, '#', sizeof buf);
        char *ret[10] = {buf};
        ASSERT_NE(orv_regex(b.get(), "abcdef", nullptr, ret, r.size), nullptr);
        EXPECT_EQ(std::string(buf), r.expected) << "size " << r.size;
        EXPECT_EQ(buf[r.size], '#') << "wrote past the buffer of " << r.size;
    }
    // A size of 0 writes nothing at all; a null buffer pointer is skipped.
    char buf[4] = {'#', '#', '#', '#'};
    char *ret0[10] = {buf};
    ASSERT_NE(orv_regex(b.get(), "abc", nullptr, ret0, 0), nullptr);
    EXPECT_EQ(buf[0], '#');
    char *none[10] = {};
    EXPECT_NE(orv_regex(b.get(), "abc", nullptr, none, 8), nullptr);
    // A 255-character value fills a 256-byte buffer exactly; a longer one is cut.
    const std::string big(400, 'z');
    char wide[257];
    wide[256] = '#';
    char *retw[10] = {wide};
    ASSERT_NE(orv_regex(b.get(), big.c_str(), nullptr, retw, 256), nullptr);
    EXPECT_EQ(std::strlen(wide), 255u);
    EXPECT_EQ(wide[256], '#');
}

TEST(RegcmpBlock, DamagedBlocksAreRejectedOrHarmless) {
    Block good = compiled("([a-z]+)$0 +([0-9]{1,3})$1[^x]*$");
    ASSERT_NE(good, nullptr);
    const std::size_t size = orv::re::compiled_size(good.get());
    ASSERT_GE(size, sizeof(orv::re::prog::Header));
    const std::string subject = "abc 123 tail";
    std::size_t s = 0, e = 0;
    ASSERT_TRUE(orv::re::search_sized(good.get(), size, subject, &s, &e, nullptr));

    // Shorter than recorded, or not a block at all: no match, no read.
    EXPECT_FALSE(orv::re::search_sized(good.get(), size - 1, subject, &s, &e, nullptr));
    EXPECT_FALSE(orv::re::search_sized(good.get(), 10, subject, &s, &e, nullptr));
    EXPECT_FALSE(orv::re::search(nullptr, subject, &s, &e, nullptr));
    EXPECT_EQ(orv::re::compiled_size(nullptr), 0u);
    std::vector<char> zeros(200, 0);
    EXPECT_FALSE(orv::re::search_sized(zeros.data(), zeros.size(), subject, &s, &e, nullptr));
    EXPECT_EQ(orv::re::compiled_size(zeros.data()), 0u);

    // Every byte set to a handful of values: whatever the answer, it lies
    // inside the subject.
    std::vector<char> copy(size);
    for (std::size_t at = 0; at < size; ++at) {
        for (int v : {0x00, 0x01, 0x02, 0x07, 0x7f, 0x80, 0xfe, 0xff}) {
            std::memcpy(copy.data(), good.get(), size);
            copy[at] = static_cast<char>(v);
            for (Engine eng : kEngines) {
                Captures caps;
                std::size_t st = 0, en = 0;
                if (orv::re::prog::search_with(eng, copy.data(), size, subject, &st, &en, &caps)) {
                    ASSERT_LE(st, en) << "byte " << at;
                    ASSERT_LE(en, subject.size()) << "byte " << at;
                    for (const auto &c : caps.value) {
                        if (!c) continue;
                        ASSERT_GE(c->data(), subject.data());
                        ASSERT_LE(c->data() + c->size(), subject.data() + subject.size());
                    }
                }
            }
        }
    }
    // The magic and the recorded size are checked.
    std::memcpy(copy.data(), good.get(), size);
    copy[0] ^= 1;
    EXPECT_FALSE(orv::re::search_sized(copy.data(), size, subject, &s, &e, nullptr));
    std::memcpy(copy.data(), good.get(), size);
    copy[4] = static_cast<char>(copy[4] + 8);
    EXPECT_FALSE(orv::re::search_sized(copy.data(), size, subject, &s, &e, nullptr));
}

TEST(RegcmpLarge, LongSubjectsAndDeepPatterns) {
    // Long subjects take the simulation; nested loops that would make a
    // backtracking engine explode finish with the right answer.
    const std::string a64k(64 * 1024, 'a');
    const std::string deep = std::string(orv::re::kMaxNesting, '(') + "a*" + std::string(orv::re::kMaxNesting, ')') +
                             "b";
    std::string deep_star;
    for (int k = 0; k < orv::re::kMaxNesting; ++k) deep_star += "(";
    deep_star += "a";
    for (int k = 0; k < orv::re::kMaxNesting; ++k) deep_star += ")*";
    check_table({
        {"(a*)*b", a64k, "-"},
        {"(a*)*b", a64k + "b", "@0{" + a64k + "b}"},
        {"(x+x+)+y", std::string(4096, 'x'), "-"},
        {"((a{0,3}){0,3}){0,3}c", a64k + "c", "@65509{" + std::string(27, 'a') + "c}"},
        {deep, a64k, "-"},
        {deep_star + "$", a64k, "@0{" + a64k + "}"},
        {"(.*)$0(.*)$1", a64k, "@0{" + a64k + "} $0{" + a64k + "} $1{}"},
        {"([a-z]+)$0;$", a64k + ";", "@0{" + a64k + ";} $0{" + a64k + "}"},
    });
}

// Subjects of random bytes from a small alphabet; every matcher must give
// the same answer as the simulation.
void check_engines_agree(const std::string &pattern, const std::string &subject) {
    Block b = compiled(pattern);
    ASSERT_NE(b, nullptr) << pattern;
    const std::string want = outcome(b.get(), subject, Engine::kSimulate);
    for (Engine e : kEngines) {
        std::string got = outcome(b.get(), subject, e);
        ASSERT_TRUE(got == want) << "pattern '" << pattern << "' engine " << static_cast<int>(e) << ": got "
                                 << shorten(got) << ", expected " << shorten(want);
    }
}

std::string random_text(std::mt19937 &rng, std::size_t len, std::string_view alphabet) {
    std::string s(len, ' ');
    for (char &c : s) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    return s;
}

TEST(RegcmpLarge, DfaThatOutgrowsItsCache) {
    // After 'a' the DFA must remember which of the next 12 bytes were 'a':
    // thousands of states. With its memory cut to 8 KiB (a few dozen
    // states) it empties its cache every few bytes and goes on, forwards
    // and backwards; with 4 KiB and up to 20 bytes remembered even one
    // step's states may not fit, and the simulation takes over.
    std::mt19937 rng(99);
    const std::string text = random_text(rng, 64 * 1024, "ab");
    const std::string mixed = text.substr(0, 3000) + std::string(60000, 'c') + "abbbbbbbbbbbbx";
    for (std::size_t memory : {std::size_t{1} << 20, std::size_t{8192}, std::size_t{4096}}) {
        DfaMemory bound(memory);
        SCOPED_TRACE("DFA memory " + std::to_string(memory));
        check_engines_agree("([ab]*)$0a[ab]{12}x", text);
        check_engines_agree("([ab]*)$0a[ab]{12}x", text + "x");
        check_engines_agree("a[ab]{12}(b+)$1$", text + "bbb");
        check_engines_agree("(a[ab]{10}b)$0", text);
        check_engines_agree("[ab]*a[ab]{20}b", text);
        // The cache fills in the first part, then the rest needs few states.
        check_engines_agree("([ab]*)$0a[ab]{12}x", mixed);
        check_engines_agree("(a[ab]{12}[abc]*)$0x", mixed);
    }
}

TEST(RegcmpLarge, DfaStatesBelongToTheBlockNotItsAddress) {
    // Two patterns alike in every count and byte class, so states of one
    // would be taken for the other's if the cache went by address: a block
    // freed after a warm search and one compiled next (often at the same
    // address) must still answer for itself; so must both while alive.
    std::mt19937 rng(5);
    const std::string text = random_text(rng, 4000, "ab");
    const char *a = "[ab]*a[ab]{4}b", *b = "[ab]*b[ab]{4}a";
    std::string want_a, want_b;
    {
        Block first = compiled(a);
        ASSERT_NE(first, nullptr);
        want_a = outcome(first.get(), text, Engine::kSimulate);
        EXPECT_EQ(outcome(first.get(), text, Engine::kDfa), want_a);
    }
    Block second = compiled(b);
    ASSERT_NE(second, nullptr);
    want_b = outcome(second.get(), text, Engine::kSimulate);
    ASSERT_NE(want_a, want_b);
    for (Engine e : {Engine::kDfa, Engine::kAuto}) EXPECT_EQ(outcome(second.get(), text, e), want_b);
    Block again = compiled(a);
    ASSERT_NE(again, nullptr);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(outcome(again.get(), text, Engine::kDfa), want_a);
        EXPECT_EQ(outcome(second.get(), text, Engine::kDfa), want_b);
    }
    // A copy of a block is the same program: it may share the states.
    std::vector<char> copy(second.get(), second.get() + orv::re::compiled_size(second.get()));
    EXPECT_EQ(outcome(copy.data(), text, Engine::kDfa), want_b);
}

TEST(RegcmpLarge, RequiredLiteralAndEndScan) {
    // The prefilter and the backward scan from the end must answer as the
    // other matchers, both where they decide alone and where they hand on.
    const std::string filler(5000, 'q');
    check_table({
        {"([a-z]+)$0@([a-z]+)$1", filler + " x", "-"},
        {"([a-z]+)$0@([a-z]+)$1", "", "-"},
        {"x@y", "x@", "-"},
        {"([a-z]+)$0@([a-z]+)$1", filler + "@x", "@0{" + filler + "@x} $0{" + filler + "} $1{x}"},
        {"k(ab)+c", "kababab kababc", "@8{kababc}"},
        {"k(ab)+c", "kabababa kabab c", "-"},
        {"(b+c)$0{2}d", "bcbcbbcbd", "-"},
        {"(b+c)$0{2}d", "bcbcbbcbcd", "@4{bbcbcd} $0{bc}"},
        {"x{3}y", "xxyxxxy", "@3{xxxy}"},
        {"id=([0-9]+)$0$", filler + " id=12 id=345", "@5007{id=345} $0{345}"},
        {"id=([0-9]+)$0$", filler + " id=12 id=345 ", "-"},
        {"([^=]*)$0=(.*)$1$", filler + "=" + filler,
         "@0{" + filler + "=" + filler + "} $0{" + filler + "} $1{" + filler + "}"},
        {"^ab*$", "a" + std::string(3000, 'b'), "@0{a" + std::string(3000, 'b') + "}"},
        {"(q*)$0$", filler, "@0{" + filler + "} $0{" + filler + "}"},
        {"a*$", "bbb", "@3{}"},
        {"$", filler, "@5000{}"},
    });
}

TEST(RegcmpLarge, NestedCountedRepetition) {
    // Counted repeats expand into hundreds or thousands of instructions; on
    // short subjects the automatic choice gives them to the DFA first, and
    // a subject longer than the program keeps every instruction busy.
    const std::string a255(255, 'a'), a400(400, 'a');
    check_table({
        {"(a{1,20}){1,20}b", a255 + "cb", "-"},
        {"(a{1,20}){1,20}b", a255 + "b", "@0{" + a255 + "b}"},
        {"(a{1,20}){1,20}b", "c" + a400 + "ab", "@2{" + a400 + "b}"},
        {"(a{1,20})$0{1,20}b", "xaaab", "@1{aaab} $0{aaa}"},
        {"(a{1,20})$0{1,20}b", std::string(45, 'a') + "b", "@0{" + std::string(45, 'a') + "b} $0{aaaaa}"},
        {"(.{1,50}){1,5}x$", std::string(256, 'y'), "-"},
        {"(.{1,50}){1,5}x$", std::string(300, 'y') + "x", "@50{" + std::string(250, 'y') + "x}"},
        {"((.{3}){0,2}){0,2}c", "abcdefghijc", "@1{bcdefghijc}"},
    });
    std::mt19937 rng(142);
    // With little DFA memory every state fills it: the DFA hands the whole
    // search to the backtracker, or empties its cache and goes on.
    for (std::size_t memory : {std::size_t{1} << 20, std::size_t{8192}}) {
        DfaMemory bound(memory);
        SCOPED_TRACE("DFA memory " + std::to_string(memory));
        for (std::size_t len : {60u, 245u, 700u}) {
            const std::string text = random_text(rng, len, "abdz =") + "c";
            check_engines_agree("((.{14}){0,6}){0,3}c", text);
            check_engines_agree("((.{14}){0,6})$1{0,3}(c)$2", text);
            check_engines_agree("((.{14}){0,6}){0,3}q", text);
            check_engines_agree("((.{142}){0,6}){0,3}c", text.substr(0, 246));
        }
    }
}

TEST(RegcmpLarge, BacktrackerHandsOverWhenItTakesTooLong) {
    // Few splits and a short subject: the backtracker goes first, but these
    // make it try many (instruction, position) pairs, so it stops at its
    // step bound and the DFA takes the search over; the answer, captures
    // included, must not change.
    const std::string ab = [] {
        std::string s;
        for (int k = 0; k < 100; ++k) s += "ab";
        return s;
    }();
    check_table({
        {"(x+x+)+y", std::string(200, 'x') + "zy", "-"},
        {"(x+x+)$0+y", std::string(200, 'x') + "zxxy", "@201{xxy} $0{xx}"},
        {"(a{0,3}b{0,3})$0{0,4}c", ab + "xc", "@201{c} $0{}"},
        {"(a{0,3}b{0,3})$0{0,4}c", ab + "c", "@192{" + ab.substr(192) + "c} $0{ab}"},
    });
    std::mt19937 rng(8);
    for (std::size_t len : {40u, 120u, 250u}) {
        check_engines_agree("(a{0,3}b{0,3})$0{0,4}c", random_text(rng, len, "ab") + "c");
        check_engines_agree("(x*)$1(x+x+)$0+y", random_text(rng, len, "xxxxy"));
    }
}

TEST(RegcmpCaptures, LoopsOverOneByteBeforeTextItCannotBegin) {
    // A loop over one byte instruction whose continuation cannot begin with
    // a byte it takes is run to its end in one go by the backtracker; where
    // the continuation can, or can be empty, the plain loop's answer must
    // still come out, captures and match end included.
    check_table({
        {"([a-z]*)$0 ([0-9]+)$1", "abc 12", "@0{abc 12} $0{abc} $1{12}"},
        {"([a-z]+)$0[0-9]", "ab-abc1", "@3{abc1} $0{abc}"},
        {"([a-z]+)$0z", "abzzy", "@0{abzz} $0{abz}"},
        {"([a-z]+)$0([a-z])$1", "abc", "@0{abc} $0{ab} $1{c}"},
        {"([0-9]+)$0", "x12345y", "@1{12345} $0{12345}"},
        {"([0-9]+)$0$", "12a345", "@3{345} $0{345}"},
        {"([^ ]+)$0 ([^ ]*)$1$", "a b c", "@2{b c} $0{b} $1{c}"},
        {"(x*)$0(x*)$1y", "xxxy", "@0{xxxy} $0{xxx} $1{}"},
        {"(a+)$0{2}b", "aaab", "@0{aaab} $0{a}"},
        {"((a+)$1b)$0+c", "aabababc", "@0{aabababc} $0{ab} $1{a}"},
        {"[ab]*(a+)$0b", "abaab", "@0{abaab} $0{a}"},
        {"(.*)$0=([^=]*)$1", "k=v=w", "@0{k=v=w} $0{k=v} $1{w}"},
    });
    // Long subjects with captures go through the DFA and then take their
    // captures inside the match, where a match must end at a given place.
    const std::string digits(400, '7');
    check_table({
        {"([a-z]+)$0([0-9]*)$1", "-" + std::string(300, 'q') + digits,
         "@1{" + std::string(300, 'q') + digits + "} $0{" + std::string(300, 'q') + "} $1{" + digits + "}"},
        {"([0-9]+)$0([0-9]*)$1;", digits + ";", "@0{" + digits + ";} $0{" + digits + "} $1{}"},
    });
    std::mt19937 rng(77);
    const char *patterns[] = {"([a-c]*)$0d([a-c]+)$1", "(a*)$0(b*)$1(a*)$2c", "([^d]+)$0d{1,3}([a-d]*)$1$",
                              "(a+b)$0{1,3}(c*)$1", "([ab]+)$0(c+)$1(a+)$2"};
    for (const char *p : patterns) {
        for (std::size_t len : {20u, 200u, 1500u}) check_engines_agree(p, random_text(rng, len, "aabbcd"));
    }
}

TEST(RegcmpCaptures, WaysBackThatMustBeginWithOneByte) {
    // The way back of a split whose continuation must begin with one byte
    // is kept only where that byte is; loops over one instruction go round
    // in a tight loop. Last occurrences, first ones, none, and the end.
    check_table({
        {"\\((.*)$0\\)$", "(a) (b) c)", "@0{(a) (b) c)} $0{a) (b) c}"},
        {"\\((.*)$0\\)$", "(a) (b) c", "-"},
        {"(.*)$0server ([a-z]+)$1", "a server b server cc x", "@0{a server b server cc} $0{a server b } $1{cc}"},
        {"([a-z]*)$0x", "abcxabc", "@0{abcx} $0{abc}"},
        {"a*ab", "aaaab", "@0{aaaab}"},
        {"(a{0,1})$0ab", "ab", "@0{ab} $0{}"},
        {"(x*)$0y", "xxx", "-"},
        {"([^;]*)$0;(.*)$1;", "k;v;w;", "@0{k;v;w;} $0{k} $1{v;w}"},
    });
}

TEST(RegcmpLarge, EnginesAgreeOnLongSubjects) {
    const char *patterns[] = {
        "(a+)$0b",      "([ab]*)$0c",    "((ab)*c)$1",    "(b[^a]*)$2$", "^(a*)$0b",           "(a{2,5})$0(b{1,3})$1c",
        "[ab]*c(a*)$3", "(.*)$0c(.*)$1", "((a*)$1b)$0+c", "(a|b)$0",     "(c[ab]{0,4})$0{2}$", "((a{0,2}){0,2}b){3}",
    };
    std::mt19937 rng(2024);
    for (const char *p : patterns) {
        for (std::size_t len : {300u, 2000u, 9000u}) {
            check_engines_agree(p, random_text(rng, len, "aab"));
            check_engines_agree(p, random_text(rng, len, "aabbc"));
            check_engines_agree(p, random_text(rng, len, "ab|c\n"));
        }
    }
}

TEST(RegcmpThreads, ConcurrentSearchesOnOneBlock) {
    Block b = compiled("([A-Z][a-z]+)$0 ([0-9]+)$1");
    ASSERT_NE(b, nullptr);
    std::vector<std::thread> workers;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&, t] {
            for (int k = 0; k < 2000; ++k) {
                std::string number = std::to_string(t * 10000 + k);
                std::string subject = (k % 2 ? std::string(3000, '.') : std::string("..")) + "Node " + number;
                Captures caps;
                if (!orv::re::search(b.get(), subject, nullptr, nullptr, &caps) || caps.value[0] != "Node" ||
                    caps.value[1] != number) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto &w : workers) w.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(RegcmpThreads, DfaCachesOfManyThreads) {
    // Threads search the same blocks and compile and free blocks of their
    // own at the same time, some with room for few DFA states (so their
    // caches empty often); every answer must be the one found alone.
    const char *patterns[] = {"([ab]*)$0a[ab]{8}c", "k(ab)+c", "id=([0-9]+)$0$", "(a{1,5}){1,5}b", "([^=]*)$0=(.*)$1$"};
    std::mt19937 rng(77);
    std::vector<std::string> subjects;
    for (std::size_t len : {100u, 600u, 5000u}) {
        subjects.push_back(random_text(rng, len, "aabbc=k1"));
        subjects.push_back(random_text(rng, len, "ab") + "c id=42");
    }
    std::vector<Block> blocks;
    std::vector<std::vector<std::string>> want;
    for (const char *p : patterns) {
        blocks.push_back(compiled(p));
        ASSERT_NE(blocks.back(), nullptr) << p;
        want.emplace_back();
        for (const std::string &s : subjects) want.back().push_back(outcome(blocks.back().get(), s, Engine::kSimulate));
    }
    std::vector<int> failures(8, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&, t] {
            DfaMemory bound(t % 2 ? std::size_t{6144} : std::size_t{1} << 20);
            for (int round = 0; round < 20; ++round) {
                for (std::size_t p = 0; p < blocks.size(); ++p) {
                    Block own = compiled(patterns[p]);
                    for (std::size_t k = 0; k < subjects.size(); ++k) {
                        for (Engine e : {Engine::kAuto, Engine::kDfa, Engine::kReverse}) {
                            failures[t] += outcome(blocks[p].get(), subjects[k], e) != want[p][k];
                            failures[t] += outcome(own.get(), subjects[k], e) != want[p][k];
                        }
                    }
                }
            }
        });
    }
    for (auto &w : workers) w.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// ---- Comparison with a plain backtracking matcher --------------------------

// A pattern as a tree, written out as text for the compiler and matched
// directly by the reference below.
struct RNode {
    enum Kind { kByte, kAny, kSet, kGroup, kRepeat, kSeq } kind = kSeq;
    unsigned char byte = 0;
    int set = 0;
    int cap = -1;
    int min = 0, max = 0;  // max -1: unbounded
    std::vector<RNode> kids;
};

struct RSet {
    const char *text;
    bool (*has)(unsigned char);
};
const RSet kSets[] = {
    {"[ab]", [](unsigned char c) { return c == 'a' || c == 'b'; }},
    {"[^a]", [](unsigned char c) { return c != 'a' && c != '\n'; }},
    {"[]a-]", [](unsigned char c) { return c == ']' || c == 'a' || c == '-'; }},
    {"[a-c]", [](unsigned char c) { return c >= 'a' && c <= 'c'; }},
};
const unsigned char kBytes[] = {'a', 'b', 'c', '-', '.'};

std::string render(const RNode &n) {
    switch (n.kind) {
    case RNode::kByte:
        return n.byte == '.' ? "\\." : std::string(1, static_cast<char>(n.byte));
    case RNode::kAny:
        return ".";
    case RNode::kSet:
        return kSets[n.set].text;
    case RNode::kGroup: {
        std::string s = "(";
        for (const RNode &k : n.kids) s += render(k);
        s += ")";
        if (n.cap >= 0) s += "$" + std::to_string(n.cap);
        return s;
    }
    case RNode::kRepeat: {
        std::string s = render(n.kids[0]);
        if (n.min == 0 && n.max == -1) return s + "*";
        if (n.min == 1 && n.max == -1) return s + "+";
        if (n.max == -1) return s + "{" + std::to_string(n.min) + ",}";
        if (n.min == n.max) return s + "{" + std::to_string(n.min) + "}";
        return s + "{" + std::to_string(n.min) + "," + std::to_string(n.max) + "}";
    }
    case RNode::kSeq: {
        std::string s;
        for (const RNode &k : n.kids) s += render(k);
        return s;
    }
    }
    return "";
}

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    RNode pattern() {
        used_ = 0;
        RNode seq;
        seq.kind = RNode::kSeq;
        int items = pick(1, 4);
        for (int k = 0; k < items; ++k) seq.kids.push_back(item(0));
        return seq;
    }
    std::string subject() {
        static const char alphabet[] = {'a', 'a', 'b', 'b', 'c', '-', ']', '.', '\n'};
        std::string s;
        int len = pick(0, 10);
        for (int k = 0; k < len; ++k) s += alphabet[pick(0, sizeof alphabet - 1)];
        return s;
    }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

private:
    RNode item(int depth) {
        RNode atom;
        int r = pick(0, 9);
        if (r < 4 || depth >= 3) {
            atom.kind = RNode::kByte;
            atom.byte = kBytes[pick(0, sizeof kBytes - 1)];
        } else if (r < 5) {
            atom.kind = RNode::kAny;
        } else if (r < 7) {
            atom.kind = RNode::kSet;
            atom.set = pick(0, sizeof kSets / sizeof kSets[0] - 1);
        } else {
            atom.kind = RNode::kGroup;
            int items = pick(0, 3);
            for (int k = 0; k < items; ++k) atom.kids.push_back(item(depth + 1));
            int n = pick(0, 12);
            if (n < 10 && !(used_ & (1u << n))) {
                used_ |= 1u << n;
                atom.cap = n;
            }
        }
        if (pick(0, 2) != 0) return atom;
        RNode rep;
        rep.kind = RNode::kRepeat;
        switch (pick(0, 4)) {
        case 0:
            rep.min = 0;
            rep.max = -1;
            break;
        case 1:
            rep.min = 1;
            rep.max = -1;
            break;
        case 2:
            rep.min = pick(0, 3);
            rep.max = rep.min;
            break;
        case 3:
            rep.min = pick(0, 2);
            rep.max = -1;
            break;
        default:
            rep.min = pick(0, 2);
            rep.max = rep.min + pick(0, 3);
            break;
        }
        rep.kids.push_back(std::move(atom));
        return rep;
    }

    std::mt19937 rng_;
    unsigned used_ = 0;
};

// Backtracking in priority order over the tree. An iteration of an
// unbounded loop beyond its minimum that matches the empty text is refused;
// when that happens the result is marked uncertain, because the compiled
// matcher's rule for such loops differs in its details (see the header).
class Reference {
public:
    Reference(std::string_view s) : s_(s) {}

    struct Result {
        bool matched = false;
        bool certain = true;
        bool gave_up = false;
        std::size_t start = 0, end = 0;
        std::optional<std::pair<int, int>> caps[10];
    };

    Result search(const RNode &root, bool anchored, bool at_end) {
        Result r;
        for (std::size_t start = 0; start <= s_.size(); ++start) {
            for (auto &c : caps_) c.reset();
            std::size_t end = 0;
            bool ok = node(root, static_cast<int>(start), [&](int p) {
                if (at_end && p != static_cast<int>(s_.size())) return false;
                end = static_cast<std::size_t>(p);
                return true;
            });
            if (budget_ <= 0) {
                r.gave_up = true;
                return r;
            }
            if (ok) {
                r.matched = true;
                r.start = start;
                r.end = end;
                for (int n = 0; n < 10; ++n) r.caps[n] = caps_[n];
                break;
            }
            if (anchored) break;
        }
        r.certain = certain_;
        return r;
    }

private:
    using Cont = std::function<bool(int)>;

    bool node(const RNode &n, int pos, const Cont &k) {
        if (--budget_ <= 0) return false;
        switch (n.kind) {
        case RNode::kByte:
            return pos < static_cast<int>(s_.size()) && static_cast<unsigned char>(s_[pos]) == n.byte && k(pos + 1);
        case RNode::kAny:
            return pos < static_cast<int>(s_.size()) && s_[pos] != '\n' && k(pos + 1);
        case RNode::kSet:
            return pos < static_cast<int>(s_.size()) && kSets[n.set].has(static_cast<unsigned char>(s_[pos])) &&
                   k(pos + 1);
        case RNode::kGroup:
            return seq(n.kids, 0, pos, [&](int end) {
                if (n.cap < 0) return k(end);
                auto saved = caps_[n.cap];
                caps_[n.cap] = std::make_pair(pos, end);
                if (k(end)) return true;
                caps_[n.cap] = saved;
                return false;
            });
        case RNode::kRepeat:
            return repeat(n, 0, pos, k);
        case RNode::kSeq:
            return seq(n.kids, 0, pos, k);
        }
        return false;
    }

    bool seq(const std::vector<RNode> &kids, std::size_t i, int pos, const Cont &k) {
        if (i == kids.size()) return k(pos);
        return node(kids[i], pos, [&](int p) { return seq(kids, i + 1, p, k); });
    }

    bool repeat(const RNode &n, int count, int pos, const Cont &k) {
        if (count < n.min) return node(n.kids[0], pos, [&](int p) { return repeat(n, count + 1, p, k); });
        if (n.max == -1 || count < n.max) {
            bool more = node(n.kids[0], pos, [&](int p) {
                if (n.max == -1 && p == pos) {
                    certain_ = false;
                    return false;
                }
                return repeat(n, count + 1, p, k);
            });
            if (more) return true;
        }
        return k(pos);
    }

    std::string_view s_;
    std::optional<std::pair<int, int>> caps_[10];
    bool certain_ = true;
    long budget_ = 200000;
};

TEST(RegcmpReference, AgreesWithPlainBacktrackingOnGeneratedPatterns) {
    Generator gen(20240611);
    int compared = 0, exact = 0;
    for (int round = 0; round < 3000; ++round) {
        RNode root = gen.pattern();
        bool anchored = gen.pick(0, 5) == 0;
        bool at_end = gen.pick(0, 5) == 0;
        std::string text = (anchored ? "^" : "") + render(root) + (at_end ? "$" : "");
        Block b = compiled(text);
        ASSERT_NE(b, nullptr) << text;
        for (int k = 0; k < 8; ++k) {
            std::string subject = gen.subject();
            Reference ref(subject);
            Reference::Result want = ref.search(root, anchored, at_end);
            if (want.gave_up) continue;
            ++compared;
            for (Engine e : kEngines) {
                std::size_t st = 0, en = 0;
                Captures caps;
                bool got = orv::re::prog::search_with(e, b.get(), orv::re::kMaxBlock, subject, &st, &en, &caps);
                ASSERT_EQ(got, want.matched) << text << " on '" << subject << "'";
                if (!got) continue;
                ASSERT_EQ(st, want.start) << text << " on '" << subject << "'";
                if (!want.certain) continue;
                ASSERT_EQ(en, want.end) << text << " on '" << subject << "'";
                for (int n = 0; n < 10; ++n) {
                    std::optional<std::string_view> expect;
                    if (want.caps[n]) {
                        expect = std::string_view(subject).substr(want.caps[n]->first,
                                                                  want.caps[n]->second - want.caps[n]->first);
                    }
                    ASSERT_EQ(caps.value[n], expect) << text << " on '" << subject << "' $" << n;
                }
            }
            if (want.certain) ++exact;
        }
    }
    // Most cases must be compared in full, or the check proves little.
    EXPECT_GT(compared, 20000);
    EXPECT_GT(exact, compared * 3 / 4);
}

}  // namespace
