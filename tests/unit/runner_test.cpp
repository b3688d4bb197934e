#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/root.hpp"
#include "platform/runner.hpp"

namespace {

std::string run_text(const std::string &line, std::size_t max = orv::kDefaultLineMax,
                     orv::CommandResult *result = nullptr) {
    std::vector<std::string> lines;
    orv::CommandResult r = orv::run_capture(line, max, lines);
    if (result) *result = r;
    std::string all;
    for (auto &l : lines) all += l;
    return all;
}

TEST(ShellQuote, HostileWordsArriveAsExactlyOneWord) {
    const std::string words[] = {
        "plain",        "it's",       "$(touch PWNED)", "`touch PWNED`", "a;touch PWNED", "a|touch PWNED",
        "line1\nline2", "-n",         "",               "'",             "''\\'",         "$HOME ${PATH}",
        "a b\tc",       "*",          "~root",          "\\",            "!x",            "a&&b>c<d",
        "\xff\xfe\x01", "--help=yes", "\"dq\"",
    };
    char dir_template[] = "/tmp/orvadm-quote-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    std::string dir = dir_template;
    for (const std::string &w : words) {
        // The shell runs in the scratch directory, so a command that the
        // quoting failed to neutralise would leave PWNED there.
        std::string line = "cd " + orv::shell_quote(dir) + " && set -- " + orv::shell_quote(w) +
                           "; printf '%s|' \"$#\"; printf '%s' \"$1\"";
        orv::CommandResult r;
        EXPECT_EQ(run_text(line, 4096, &r), "1|" + w) << "word: " << w;
        EXPECT_TRUE(r.succeeded());
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/PWNED"));
    std::filesystem::remove_all(dir);
}

TEST(ShellQuote, RemoteLineQuotesForBothShells) {
    // The fake remote shell below is what rsh does: it joins its command
    // words and hands them to a shell again.
    char dir_template[] = "/tmp/orvadm-rsh-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    std::string dir = dir_template;
    std::string rsh = dir + "/rsh";
    FILE *f = std::fopen(rsh.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#!/bin/sh\nhost=$1; shift\nprintf 'host=%s;' \"$host\"\nexec /bin/sh -c \"$*\"\n", f);
    std::fclose(f);
    chmod(rsh.c_str(), 0755);
    std::string hostile = "x;touch " + dir + "/PWNED";
    std::string remote = "printf '%s' " + orv::shell_quote(hostile);
    EXPECT_EQ(run_text(orv::remote_line(rsh, "node b;touch " + dir + "/PWNED2", remote)),
              "host=node b;touch " + dir + "/PWNED2;" + hostile);
    EXPECT_FALSE(std::filesystem::exists(dir + "/PWNED"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/PWNED2"));
    std::filesystem::remove_all(dir);
}

TEST(Runner, ChildSeesOnlyTheStandardDescriptors) {
    int fd = ::open("/dev/zero", O_RDONLY);  // inheritable: no close-on-exec
    ASSERT_GE(fd, 3);
    std::string probe = "[ -e /proc/self/fd/" + std::to_string(fd) + " ] && echo open || echo closed";
    EXPECT_EQ(run_text(probe), "closed\n");
    EXPECT_EQ(run_text("ls /proc/self/fd | sort -n | tr '\\n' ' '").substr(0, 6), "0 1 2 ");
    ::close(fd);
}

TEST(Runner, StandardInputIsEmpty) { EXPECT_EQ(run_text("cat; echo done"), "done\n"); }

TEST(Runner, LinesKeepTheirNewlineAndTheLastMayLackOne) {
    std::vector<std::string> lines;
    orv::CommandResult r = orv::run_capture("printf 'a\\n\\nb'", 1023, lines);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(lines, (std::vector<std::string>{"a\n", "\n", "b"}));
}

TEST(Runner, TheTailOfALongLineIsNeverALineOfItsOwn) {
    std::vector<std::string> lines;
    // 3000 x's then "membership: 1" on the same line, then a real line.
    orv::run_capture("head -c 3000 /dev/zero | tr '\\0' x; echo 'membership: 1'; echo next", 1023, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(1023, 'x'));
    EXPECT_EQ(lines[1], "next\n");
}

TEST(Runner, ReadsAllOutputAndReportsTheExitStatus) {
    struct {
        const char *line;
        bool exited;
        int code;
    } cases[] = {
        {"exit 0", true, 0},
        {"exit 3", true, 3},
        {"/nonexistent/command", true, 127},
        {"kill -9 $$", false, -1},
        {"seq 1 100000 >/dev/null; exit 0", true, 0},
    };
    for (auto &c : cases) {
        orv::CommandResult r = orv::run_status(c.line);
        EXPECT_TRUE(r.started) << c.line;
        EXPECT_EQ(r.exited(), c.exited) << c.line;
        EXPECT_EQ(r.exit_code(), c.code) << c.line;
    }
    std::size_t count = 0;
    orv::CommandResult r = orv::run_lines("seq 1 200000; exit 4", 1023, [&](std::string_view) { ++count; });
    EXPECT_EQ(count, 200000u);
    EXPECT_EQ(r.exit_code(), 4);
    EXPECT_FALSE(r.succeeded());
}

TEST(Runner, AHandlerThatThrowsLeavesNoChildBehind) {
    EXPECT_THROW(orv::run_lines("seq 1 50000", 1023, [](std::string_view) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // Reaped: no child of this process is left, zombie or not.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(Root, FixedPathsMoveUnderTheRootExceptDevNull) {
    const char *saved = std::getenv(orv::kRootVariable);
    std::string keep = saved ? saved : "";
    ::unsetenv(orv::kRootVariable);
    EXPECT_EQ(orv::rooted("/etc/afgconfig"), "/etc/afgconfig");
    ::setenv(orv::kRootVariable, "", 1);
    EXPECT_EQ(orv::rooted("/etc/afgconfig"), "/etc/afgconfig");
    ::setenv(orv::kRootVariable, "/sim/root", 1);
    EXPECT_EQ(orv::rooted("/etc/afgconfig"), "/sim/root/etc/afgconfig");
    EXPECT_EQ(orv::rooted("/tmp"), "/sim/root/tmp");
    EXPECT_EQ(orv::rooted("/dev/null"), "/dev/null");
    EXPECT_EQ(orv::rooted("/dev/log"), "/sim/root/dev/log");
    if (saved)
        ::setenv(orv::kRootVariable, keep.c_str(), 1);
    else
        ::unsetenv(orv::kRootVariable);
}

}  // namespace
