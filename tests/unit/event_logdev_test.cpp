// The log device: priority words, classes, and the socket's life (stale
// sockets replaced, live ones and other files left alone, datagrams cut at
// the text limit, receives retried after a signal).
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/log_device.hpp"
#include "temp_tree.hpp"

namespace {

using orv::logdev::Message;

// The -1 matches value_or(-1) in the check and cannot clash with an accepted priority, since a
// sign is rejected. Where no priority is found, the text normally repeats the whole datagram,
// brackets included.
struct ParseCase {
    std::string datagram;
    int priority;  // -1: no priority word
    std::string text;
};

TEST(LogDeviceParse, PriorityWordAndText) {
    // One to four digits are accepted, up to 1023, and leading zeros count as digits: "<0013>"
    // gives 13. The two rows with a NUL pass their length (9 + 1 + 5 = 15, and 5), because a
    // string built from the bare literal would end at the NUL. The text stops at the first NUL, so
    // a leading one leaves no priority and no text.
    const ParseCase cases[] = {
        {"<30>Dec 22 03:44:25 root: hello", 30, "Dec 22 03:44:25 root: hello"},
        {"<0>kernel", 0, "kernel"},
        {"<191>x", 191, "x"},
        {"<1023>max", 1023, "max"},
        {"<0013>leading zeros", 13, "leading zeros"},
        {"<>empty", -1, "<>empty"},
        {"<1024>too big", -1, "<1024>too big"},
        {"<12345>five digits", -1, "<12345>five digits"},
        {"<3x>not digits", -1, "<3x>not digits"},
        {"<3", -1, "<3"},
        {"<3>", 3, ""},
        {"no word at all", -1, "no word at all"},
        {" <3>space first", -1, " <3>space first"},
        {"<-1>sign", -1, "<-1>sign"},
        {std::string("<6>before\0after", 15), 6, "before"},
        {std::string("\0<6>x", 5), -1, ""},
        {"", -1, ""},
    };
    for (const ParseCase &c : cases) {
        Message m = orv::logdev::parse(c.datagram);
        EXPECT_EQ(m.priority.value_or(-1), c.priority) << c.datagram;
        EXPECT_EQ(std::string(m.text), c.text) << c.datagram;
    }
}

TEST(LogDeviceParse, TextIsCutAtTheLimit) {
    const std::string exact(orv::logdev::kTextMax, 'a');
    // The priority word does not count against the limit: "<14>" plus kTextMax characters keeps
    // all of them, and only "tail" is cut.
    const std::string with_word = "<14>" + exact, longer = "<14>" + exact + "tail", bare = exact + "tail";
    Message m = orv::logdev::parse(with_word);
    EXPECT_EQ(std::string(m.text), exact);
    m = orv::logdev::parse(longer);
    EXPECT_EQ(std::string(m.text), exact);
    m = orv::logdev::parse(bare);
    EXPECT_FALSE(m.priority);
    EXPECT_EQ(std::string(m.text), exact);
}

TEST(LogDeviceClasses, FacilityAndPriorityClasses) {
    // A priority is facility * 8 + severity. Facility 0 is class 1, the others tested here class
    // 2. Severities 0 to 2 are class 1, 3 is class 2, 4 and 5 class 3, 6 and 7 class 4. So 1023 =
    // 127 * 8 + 7 gives classes 2 and 4.
    struct Case {
        int priority, facility_class, priority_class;
    } cases[] = {
        {0 * 8 + 3, 1, 2},  // kernel, error
        {3 * 8 + 6, 2, 4},  // daemon, info
        {0 * 8 + 0, 1, 1}, {0 * 8 + 1, 1, 1},  {1 * 8 + 2, 2, 1},   {1 * 8 + 4, 2, 3}, {1 * 8 + 5, 2, 3},
        {1 * 8 + 7, 2, 4}, {23 * 8 + 7, 2, 4}, {127 * 8 + 3, 2, 2}, {1023, 2, 4},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(orv::logdev::facility_class(c.priority), c.facility_class) << c.priority;
        EXPECT_EQ(orv::logdev::priority_class(c.priority), c.priority_class) << c.priority;
    }
}

// Sends one datagram to the socket at path.
bool send_to(const std::string &path, std::string_view data) {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must fit in sun_path together with its terminating NUL, which the + 1 copies.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ssize_t n = ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::close(fd);
    // A failed socket or sendto also ends here: n is then -1, which equals no data size.
    return n == static_cast<ssize_t>(data.size());
}

bool is_socket(const std::string &path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link to a socket does not count as one.
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

class LogSocketTest : public testing::Test {
protected:
    orv::test::TempTree tree;
    // Must stay below tree: members are initialized in declaration order, and this one calls tree.
    std::string path = tree.path("log");
};

TEST_F(LogSocketTest, BindsReceivesAndRemovesItsFileOnClose) {
    orv::logdev::OpenError error;
    auto s = orv::logdev::open(path, &error);
    ASSERT_TRUE(s);
    EXPECT_EQ(error, orv::logdev::OpenError::none);
    ASSERT_TRUE(is_socket(path));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits. The mode must be exactly 0666, whatever the umask would
    // have taken away.
    EXPECT_EQ(st.st_mode & 0777, 0666u);  // any local program may log

    ASSERT_TRUE(send_to(path, "<30>first"));
    ASSERT_TRUE(send_to(path, "second"));
    char buf[64];
    // Each call yields one datagram, in sending order. The buffer gets no terminator, so the
    // strings are built from the returned length.
    long n = orv::logdev::receive(s->fd, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), "<30>first");
    n = orv::logdev::receive(s->fd, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), "second");

    orv::logdev::close(*s);
    EXPECT_EQ(s->fd, -1);
    EXPECT_FALSE(is_socket(path));
}

TEST_F(LogSocketTest, LongDatagramIsCutAndItsRestDiscarded) {
    auto s = orv::logdev::open(path, nullptr);
    ASSERT_TRUE(s);
    std::string big(5000, 'x');
    ASSERT_TRUE(send_to(path, big));
    ASSERT_TRUE(send_to(path, "next"));
    // Room for the longest priority word plus the longest text. The 5000 bytes sent must stay
    // above this size for the cut to happen.
    char buf[orv::logdev::kPriorityMax + orv::logdev::kTextMax];
    EXPECT_EQ(orv::logdev::receive(s->fd, buf, sizeof buf), static_cast<long>(sizeof buf));
    long n = orv::logdev::receive(s->fd, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), "next");  // the tail of the long one is gone
    orv::logdev::close(*s);
}

TEST_F(LogSocketTest, StaleSocketIsReplaced) {
    auto first = orv::logdev::open(path, nullptr);
    ASSERT_TRUE(first);
    ::close(first->fd);  // the file stays, nobody receives on it
    ASSERT_TRUE(is_socket(path));
    // bind fails on a path that already exists, so this can succeed only if open removes the stale
    // file first.
    auto second = orv::logdev::open(path, nullptr);
    ASSERT_TRUE(second);
    ASSERT_TRUE(send_to(path, "to the new one"));
    char buf[64];
    long n = orv::logdev::receive(second->fd, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), "to the new one");
    // Only second is closed this way. The descriptor number in first is already closed and may
    // have been given to second.
    orv::logdev::close(*second);
}

TEST_F(LogSocketTest, LiveSocketAndOtherFilesAreLeftAlone) {
    auto live = orv::logdev::open(path, nullptr);
    ASSERT_TRUE(live);
    orv::logdev::OpenError error;
    EXPECT_FALSE(orv::logdev::open(path, &error));
    EXPECT_EQ(error, orv::logdev::OpenError::bind);
    // Shows that the refused open neither removed nor rebound the file: the datagram still reaches
    // the first socket.
    ASSERT_TRUE(send_to(path, "still mine"));
    char buf[64];
    long n = orv::logdev::receive(live->fd, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), "still mine");
    orv::logdev::close(*live);

    // Neither a regular file, nor a symbolic link to a stale socket, nor a
    // directory is ever removed.
    const std::string file = tree.write("plain", "keep me");
    EXPECT_FALSE(orv::logdev::open(file, &error));
    EXPECT_EQ(error, orv::logdev::OpenError::bind);
    std::ifstream in(file);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");

    auto stale = orv::logdev::open(tree.path("stale"), nullptr);
    ASSERT_TRUE(stale);
    ::close(stale->fd);
    // Named directly, this stale socket would be replaced; reached through a link it must be
    // refused, and the link itself must remain.
    ASSERT_EQ(::symlink(tree.path("stale").c_str(), tree.path("link").c_str()), 0);
    EXPECT_FALSE(orv::logdev::open(tree.path("link"), &error));
    struct stat st;
    EXPECT_EQ(::lstat(tree.path("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    ASSERT_EQ(::mkdir(tree.path("dir").c_str(), 0755), 0);
    EXPECT_FALSE(orv::logdev::open(tree.path("dir"), &error));
    EXPECT_EQ(::lstat(tree.path("dir").c_str(), &st), 0);
}

TEST_F(LogSocketTest, UnusablePathsFail) {
    orv::logdev::OpenError error;
    EXPECT_FALSE(orv::logdev::open(tree.path("missing/dir/log"), &error));
    EXPECT_EQ(error, orv::logdev::OpenError::bind);
    EXPECT_FALSE(orv::logdev::open("/" + std::string(200, 'l'), &error));  // longer than a socket address
    EXPECT_EQ(error, orv::logdev::OpenError::bind);
    // On Linux an empty name need not make bind fail, as it can fall in the abstract namespace, so
    // this case is checked on its own.
    EXPECT_FALSE(orv::logdev::open("", &error));
    EXPECT_EQ(error, orv::logdev::OpenError::bind);
}

TEST_F(LogSocketTest, CloseLeavesAFileThatIsNoLongerItsOwn) {
    auto s = orv::logdev::open(path, nullptr);
    ASSERT_TRUE(s);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    // Writes to the same name as path, so close finds a regular file where its socket was and must
    // not unlink it.
    tree.write("log", "someone else's");
    orv::logdev::close(*s);
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(LogDeviceReceive, FailureIsMinusOne) {
    char buf[8];
    EXPECT_EQ(orv::logdev::receive(-1, buf, sizeof buf), -1);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, pair), 0);
    ::close(pair[1]);
    ::shutdown(pair[0], SHUT_RD);
    // With the read side shut down the kernel answers 0 at once; receive passes it on, neither as
    // a failure nor as a reason to retry.
    EXPECT_EQ(orv::logdev::receive(pair[0], buf, sizeof buf), 0);  // nothing more will come
    ::close(pair[0]);
}

// Atomic because the handler runs on the receiver thread while the test thread polls the count.
std::atomic<int> g_signals{0};
void on_signal(int) { g_signals.fetch_add(1); }

// The state letter of a thread of this process ('S' while it sleeps in a
// blocking call).
char thread_state(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The line reads "tid (name) S ...". The name may itself hold spaces and parentheses, so the
    // last ')' is sought and the state stands two characters after it. An unreadable file gives
    // '?', which keeps the caller waiting.
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

TEST_F(LogSocketTest, ReceiveInterruptedBySignalIsRetried) {
    auto s = orv::logdev::open(path, nullptr);
    ASSERT_TRUE(s);
    struct sigaction sa {
    }, old{};
    sa.sa_handler = on_signal;  // no SA_RESTART: the wait ends with EINTR
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &sa, &old), 0);
    // A count left from an earlier run would end the wait for the handler too soon.
    g_signals = 0;

    std::atomic<pid_t> receiver_tid{0};
    // -2 is no result of receive, so it means that the call has not returned.
    std::atomic<long> got{-2};
    char buf[64];
    std::thread receiver([&] {
        // /proc lists threads by kernel id, which native_handle does not give.
        receiver_tid = ::gettid();
        got = orv::logdev::receive(s->fd, buf, sizeof buf);
    });
    // Wait (without a clock) until the receiver sleeps in its receive, then
    // interrupt it, and only after the handler ran send the datagram.
    while (receiver_tid == 0 || thread_state(receiver_tid) != 'S') std::this_thread::yield();
    // Aimed at the one thread: a signal to the whole process could be handled by another thread
    // and leave the receive undisturbed.
    pthread_kill(receiver.native_handle(), SIGUSR1);
    while (g_signals == 0) std::this_thread::yield();
    EXPECT_EQ(got.load(), -2);  // the receive went on waiting
    ASSERT_TRUE(send_to(path, "after the signal"));
    // buf may be read only after the join, as the receiver writes it without a lock.
    receiver.join();
    EXPECT_EQ(got.load(), 16);
    EXPECT_EQ(std::string(buf, 16), "after the signal");
    ::sigaction(SIGUSR1, &old, nullptr);
    orv::logdev::close(*s);
}

}  // namespace
