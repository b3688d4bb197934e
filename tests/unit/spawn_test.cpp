// The one spawner of the library: what a child holds whatever the host has
// open, where its output goes, its process group and its signal state.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/spawn.hpp"

namespace {

// Puts an inheritable descriptor (no close-on-exec) at exactly `at`, keeping
// what was there, and puts it back at the end of the scope.
class DescriptorAt {
public:
    explicit DescriptorAt(int at, const char *file = "/dev/zero") : at_(at) {
        saved_ = ::fcntl(at, F_DUPFD_CLOEXEC, 1100);
        int fd = ::open(file, O_RDONLY);
        if (fd >= 0 && fd != at) {
            ::dup2(fd, at);
            ::close(fd);
        }
    }
    DescriptorAt(const DescriptorAt &) = delete;
    DescriptorAt &operator=(const DescriptorAt &) = delete;
    ~DescriptorAt() {
        if (saved_ >= 0) {
            ::dup2(saved_, at_);
            ::close(saved_);
        } else {
            ::close(at_);
        }
    }

private:
    int at_;
    int saved_;
};

std::set<int> descriptors_of(pid_t pid) {
    std::set<int> out;
    std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR *d = ::opendir(dir.c_str());
    if (d == nullptr) return out;
    while (dirent *e = ::readdir(d))
        if (e->d_name[0] != '.') out.insert(std::stoi(e->d_name));
    ::closedir(d);
    return out;
}

std::string status_line(pid_t pid, const std::string &key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// A signal set of /proc/PID/status, without signals 32 and 33: the C
// library keeps those for itself, and the process that runs the tests may
// ignore them.
unsigned long long signal_set(pid_t pid, const std::string &key) {
    unsigned long long bits = std::stoull(status_line(pid, key), nullptr, 16);
    return bits & ~(3ull << 31);
}

// A child that waits until it is killed: sleep, found in PATH.
pid_t start_sleeper(bool own_group = false) {
    char sleep[] = "sleep";
    char forever[] = "1000";
    char *argv[] = {sleep, forever, nullptr};
    orv::SpawnOptions o;
    o.path = "sleep";
    o.argv = argv;
    o.new_process_group = own_group;
    pid_t pid = -1;
    EXPECT_TRUE(orv::spawn(o, pid));
    return pid;
}

// Waits (up to 10 s) until the child sleeps in its program's main. Once
// posix_spawn returns the child runs its program, but its dynamic loader may
// still hold a library open for a moment; by the time sleep sleeps, every
// descriptor the child holds is one it was given. False when it never does.
bool sleeping(pid_t pid) {
    for (int i = 0; i < 10000; ++i) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S') return true;
        ::usleep(1000);
    }
    return false;
}

void end(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(Spawn, TheChildHoldsOnlyTheStandardDescriptors) {
    for (int at : {3, 4, 900}) {
        DescriptorAt held(at);
        ASSERT_EQ(::fcntl(at, F_GETFD), 0) << at;  // open, inheritable
        pid_t pid = start_sleeper();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(sleeping(pid)) << at;
        EXPECT_EQ(descriptors_of(pid), (std::set<int>{0, 1, 2})) << at;
        end(pid);
    }
}

TEST(Spawn, OutputReachesThePipeWhereverItsEndSits) {
    // The pipe's write end at exactly 3, the first descriptor that is closed
    // in the child, and far above.
    for (int at : {3, 700}) {
        DescriptorAt other(at == 3 ? 5 : 4);  // an inheritable one beside it
        DescriptorAt place(at);               // whatever sits at `at` is kept aside
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        for (int &end : fds) {
            if (end != at) continue;  // the pipe took the place itself: move it off
            int moved = ::fcntl(end, F_DUPFD_CLOEXEC, 1200);
            ASSERT_GE(moved, 0);
            ::close(end);
            end = moved;
        }
        ASSERT_EQ(::dup3(fds[1], at, O_CLOEXEC), at);
        ::close(fds[1]);
        int write_end = at;
        std::string line = "ls /proc/self/fd; echo end";
        orv::SpawnOptions o;
        o.shell_line = &line;
        o.stdout_fd = write_end;
        pid_t pid;
        ASSERT_TRUE(orv::spawn(o, pid));
        ::close(write_end);
        std::string out;
        char buf[256];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // ls's own descriptor of the directory is the fourth.
        EXPECT_EQ(out, "0\n1\n2\n3\nend\n") << at;
    }
}

TEST(Spawn, RedirectionsToDevNull) {
    struct Case {
        bool stdout_null, stderr_null;
        const char *out;
    } cases[] = {
        {false, false, "out\nerr\n"},
        {false, true, "out\n"},
        {true, false, ""},  // standard error follows the pipe only before the redirection
        {true, true, ""},
    };
    for (const Case &c : cases) {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        // Standard error is the host's: sent to the pipe here by the line itself.
        std::string line = c.stderr_null ? "echo out; echo err >&2" : "exec 2>&1; echo out; echo err >&2";
        orv::SpawnOptions o;
        o.shell_line = &line;
        o.stdout_fd = fds[1];
        o.stdout_null = c.stdout_null;
        o.stderr_null = c.stderr_null;
        pid_t pid;
        ASSERT_TRUE(orv::spawn(o, pid));
        ::close(fds[1]);
        std::string out;
        char buf[256];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        ::close(fds[0]);
        ::waitpid(pid, nullptr, 0);
        EXPECT_EQ(out, c.out) << c.stdout_null << c.stderr_null;
    }
}

TEST(Spawn, ProcessGroupAndSignalState) {
    // The host blocks and ignores signals; the child does neither.
    sigset_t block, saved;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &saved), 0);
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &old), 0);
    for (bool own : {false, true}) {
        pid_t pid = start_sleeper(own);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(::getpgid(pid), own ? pid : ::getpgrp()) << own;
        EXPECT_EQ(signal_set(pid, "SigBlk"), 0u);
        EXPECT_EQ(signal_set(pid, "SigIgn"), 0u);
        end(pid);
    }
    ::sigaction(SIGUSR1, &old, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

TEST(Spawn, AProgramThatCannotBeStartedIsReported) {
    char name[] = "orvadm-no-such-program";
    char *argv[] = {name, nullptr};
    orv::SpawnOptions o;
    o.path = name;
    o.argv = argv;
    pid_t pid = 12345;
    EXPECT_FALSE(orv::spawn(o, pid));
    EXPECT_EQ(pid, 12345);
    o.path = nullptr;  // nothing to start
    EXPECT_FALSE(orv::spawn(o, pid));
}

}  // namespace
