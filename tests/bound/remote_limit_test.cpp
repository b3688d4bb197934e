// The bound on remote commands, run with ORVADM_REMOTE_TIMEOUT=1 (set by
// the test's environment, read once by the library): commands that never
// end, that close their output and go on, that leave children behind; the
// answer given for a host that ran out of time; and what stays as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/remote_limit.hpp"
#include "platform/runner.hpp"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// A scratch directory that a remote command's script writes its pids into.
class Scratch {
public:
    Scratch() {
        char name[] = "/tmp/orvadm-bound-XXXXXX";
        dir_ = ::mkdtemp(name) ? name : "";
    }
    ~Scratch() { fs::remove_all(dir_); }
    const std::string &dir() const { return dir_; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    // The pids that the script wrote, one a line.
    std::vector<pid_t> pids() const {
        std::vector<pid_t> out;
        std::ifstream in(path("pids"));
        long pid;
        while (in >> pid) out.push_back(static_cast<pid_t>(pid));
        return out;
    }

private:
    std::string dir_;
};

// Whether a process runs (a zombie waiting for its parent counts as gone).
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return false;
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] != 'Z';
}

// Waits (up to a few seconds) for the processes to be gone: an orphan is
// reaped by whoever adopts it, not at once.
bool all_gone(const std::vector<pid_t> &pids) {
    for (int i = 0; i < 300; ++i) {
        bool any = false;
        for (pid_t p : pids) any = any || running(p);
        if (!any) return true;
        ::usleep(10000);
    }
    return false;
}

struct Ran {
    orv::CommandResult result;
    std::vector<std::string> lines;
    std::string printed;
    double seconds = 0;
};

Ran run_remote(const std::string &line, const std::string &host) {
    Ran ran;
    testing::internal::CaptureStdout();
    auto start = std::chrono::steady_clock::now();
    ran.result = orv::run_lines(
        line, orv::kDefaultLineMax, [&](std::string_view l) { ran.lines.emplace_back(l); }, orv::Remote{host});
    ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ran.printed = testing::internal::GetCapturedStdout();
    return ran;
}

std::string timeout_line(const std::string &host) {
    return "ORV:: remote host " + host + " did not answer within 1 s: answered as unreachable for 3 s.\n";
}

class RemoteLimit : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_STREQ(std::getenv(orv::remote::kLimitVariable), "1");
        ASSERT_EQ(orv::remote::limit(), seconds(1));
        orv::remote::forget_hosts();
    }
    void TearDown() override { orv::remote::forget_hosts(); }
    Scratch scratch;
};

TEST(RemoteLimitSetting, OnlyAWholeNumberOfSecondsInRangeSetsIt) {
    struct Case {
        const char *value;
        long long want;  // 0: sets none
    } cases[] = {
        {"1", 1},
        {"10", 10},
        {"3600", 3600},
        {"0", 0},
        {"-1", 0},
        {"3601", 0},
        {"", 0},
        {"ten", 0},
        {"10s", 0},
        {" 10", 0},
        {"1.5", 0},
        {"+5", 0},
        {"99999999999999999999", 0},
    };
    for (const Case &c : cases) {
        std::optional<seconds> got = orv::remote::parse_limit(c.value);
        if (c.want == 0)
            EXPECT_FALSE(got) << "value \"" << c.value << "\"";
        else
            EXPECT_EQ(got, seconds(c.want)) << "value \"" << c.value << "\"";
    }
    EXPECT_FALSE(orv::remote::parse_limit(nullptr));
    EXPECT_EQ(orv::remote::quiet_period(), 3 * orv::remote::limit());
}

// Commands that never end, each in a way a frozen node or a stuck remote
// shell shows: each is ended after the limit, all its processes with it,
// nothing it printed is handed on, and the host is named once.
TEST_F(RemoteLimit, ACommandThatDoesNotEndIsKilledWithItsWholeGroupAndAnsweredAsUnreachable) {
    struct Case {
        const char *what;
        std::string body;  // after the pids are written
    } cases[] = {
        {"sleeps", "echo before; sleep 1000"},
        {"closes its output and goes on", "echo before; exec >/dev/null; sleep 1000"},
        {"leaves a child holding the output", "echo before; sleep 1000 & echo $! >> PIDS; wait"},
        {"ignores SIGTERM and SIGHUP", "trap '' TERM HUP; echo before; sleep 1000"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(scratch.path("pids"));
        std::string pids = orv::shell_quote(scratch.path("pids"));
        std::string body = c.body;
        for (std::size_t at; (at = body.find("PIDS")) != std::string::npos;) body.replace(at, 4, pids);
        std::string host = "frozen" + std::to_string(++n);
        std::string line = "sh -c " + orv::shell_quote("echo $$ >> " + pids + "; " + body);
        Ran ran = run_remote(line, host);
        EXPECT_TRUE(ran.result.started);
        EXPECT_TRUE(ran.result.timed_out);
        EXPECT_EQ(ran.result.exit_code(), 1);
        EXPECT_TRUE(ran.lines.empty()) << ran.lines.front();
        EXPECT_EQ(ran.printed, timeout_line(host));
        // The bound, with a margin for a loaded machine.
        EXPECT_GE(ran.seconds, 0.9);
        EXPECT_LT(ran.seconds, 5.0);
        std::vector<pid_t> started = scratch.pids();
        EXPECT_FALSE(started.empty());
        EXPECT_TRUE(all_gone(started));
        // The command's own shell is reaped: nothing is left to wait for.
        int status;
        EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST_F(RemoteLimit, AHostThatRanOutOfTimeIsAnsweredAtOnceForTheQuietPeriodOthersStillRun) {
    std::string marker = scratch.path("started");
    std::string line = "sh -c " + orv::shell_quote("echo x >> " + orv::shell_quote(marker) + "; sleep 1000");
    Ran first = run_remote(line, "h1");
    ASSERT_TRUE(first.result.timed_out);
    // Within the quiet period the command is not even started.
    Ran again = run_remote(line, "h1");
    EXPECT_TRUE(again.result.timed_out);
    EXPECT_EQ(again.result.exit_code(), 1);
    EXPECT_EQ(again.printed, "");
    EXPECT_LT(again.seconds, 0.5);
    std::ifstream in(marker);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "x\n");
    // Another host is tried as ever, and so is the run for its status only.
    Ran other = run_remote("printf 'a\\nb\\n'", "h2");
    EXPECT_FALSE(other.result.timed_out);
    EXPECT_EQ(other.lines, (std::vector<std::string>{"a\n", "b\n"}));
    orv::CommandResult status_only = orv::run_status("exit 0", orv::Remote{"h1"});
    EXPECT_TRUE(status_only.timed_out);
    EXPECT_EQ(status_only.exit_code(), 1);
    // After the quiet period the host is tried again.
    ::sleep(3);
    Ran later = run_remote("echo back", "h1");
    EXPECT_FALSE(later.result.timed_out);
    EXPECT_EQ(later.lines, (std::vector<std::string>{"back\n"}));
}

TEST_F(RemoteLimit, ACommandThatEndsInTimeGivesItsLinesAndStatusAsALocalOne) {
    struct Case {
        std::string line;
        std::vector<std::string> lines;
        int code;
    } cases[] = {
        {"printf 'one\\ntwo'", {"one\n", "two"}, 0},
        {"sh -c 'echo late; sleep 0.3; exit 3'", {"late\n"}, 3},
        {"sh -c 'kill -9 $$'", {}, 137},
        {"exit 1", {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Ran ran = run_remote(c.line, "up");
        std::vector<std::string> local;
        orv::CommandResult here = orv::run_capture(c.line, orv::kDefaultLineMax, local);
        EXPECT_FALSE(ran.result.timed_out);
        EXPECT_EQ(ran.lines, c.lines);
        EXPECT_EQ(ran.result.exit_code(), c.code);
        EXPECT_EQ(local, ran.lines);
        EXPECT_EQ(here.exit_code(), ran.result.exit_code());
        EXPECT_EQ(ran.printed, "");
    }
}

TEST_F(RemoteLimit, AFloodPastTheHeldSizeIsHandedOnWhole) {
    // 300 KiB in 1000-byte lines, more than the held size.
    std::string line = "awk 'BEGIN { for (i = 0; i < 300; i++) { s = sprintf(\"%0999d\", i); print s } }'";
    std::vector<std::string> want;
    orv::run_capture(line, orv::kDefaultLineMax, want);
    ASSERT_EQ(want.size(), 300u);
    Ran ran = run_remote(line, "flood");
    EXPECT_FALSE(ran.result.timed_out);
    EXPECT_EQ(ran.lines, want);
}

TEST_F(RemoteLimit, ACopyThatDoesNotEndIsKilledAndTheStatusIsThatOfAnUnreachableHost) {
    std::string pids = orv::shell_quote(scratch.path("pids"));
    std::string line = "sh -c " +
                       orv::shell_quote("echo $$ >> " + pids + "; sleep 1000 & echo $! >> " + pids + "; wait");
    testing::internal::CaptureStdout();
    orv::CommandResult r = orv::run_status(line, orv::Remote{"copyhost"});
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(printed, timeout_line("copyhost"));
    EXPECT_EQ(scratch.pids().size(), 2u);
    EXPECT_TRUE(all_gone(scratch.pids()));
    orv::CommandResult ok = orv::run_status("exit 4", orv::Remote{"other"});
    EXPECT_FALSE(ok.timed_out);
    EXPECT_EQ(ok.exit_code(), 4);
}

TEST_F(RemoteLimit, LocalCommandsHaveNoLimit) {
    std::vector<std::string> lines;
    orv::CommandResult r = orv::run_capture("sleep 1.5; echo done", orv::kDefaultLineMax, lines);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(lines, (std::vector<std::string>{"done\n"}));
    EXPECT_TRUE(orv::run_status("sleep 1.5").succeeded());
}

TEST_F(RemoteLimit, HostNamesAreShownOnOneLine) {
    std::string host =
        "a\nb\x1b"
        "c";
    Ran ran = run_remote("sleep 1000", host);
    EXPECT_TRUE(ran.result.timed_out);
    EXPECT_EQ(ran.printed, timeout_line("a?b?c"));
}

}  // namespace
