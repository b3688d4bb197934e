// The log socket against a file swapped into its place at the worst moment.
// The swap is made deterministic by wrapping the system calls the socket's
// code makes on its path: the wrapper plays the other local user, who
// replaces the path just after the bind, or just before the socket's file
// is touched at close, and only then lets the call go on.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "platform/log_device.hpp"
#include "temp_tree.hpp"

namespace {

// The path being watched and what the other user does to it.
std::string g_target;
std::function<void()> g_swap;

// Runs the swap once when call names the watched path.
void swap_if(const char *path) {
    if (g_swap && path != nullptr && g_target == path) {
        std::function<void()> swap = std::move(g_swap);
        g_swap = nullptr;
        swap();
    }
}

template <typename F>
F real(const char *name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// After a successful bind, the path is replaced at once.
int bind(int fd, const struct sockaddr *addr, socklen_t len) noexcept {
    static auto next = real<int (*)(int, const struct sockaddr *, socklen_t)>("bind");
    int rc = next(fd, addr, len);
    if (rc == 0 && g_swap) {
        std::function<void()> swap = std::move(g_swap);
        g_swap = nullptr;
        swap();
    }
    return rc;
}

// Before the path is removed or renamed, it is replaced.
int unlink(const char *path) noexcept {
    static auto next = real<int (*)(const char *)>("unlink");
    swap_if(path);
    return next(path);
}

int renameat2(int olddir, const char *oldpath, int newdir, const char *newpath, unsigned flags) noexcept {
    static auto next = real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    swap_if(oldpath);
    swap_if(newpath);
    return next(olddir, oldpath, newdir, newpath, flags);
}

int renameat(int olddir, const char *oldpath, int newdir, const char *newpath) noexcept {
    static auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    swap_if(oldpath);
    swap_if(newpath);
    return next(olddir, oldpath, newdir, newpath);
}

}  // extern "C"

namespace {

mode_t mode_of(const std::string &path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class LogSocketSwapTest : public testing::Test {
protected:
    orv::test::TempTree tree;
    std::string path = tree.path("log");
    std::string victim = tree.write("secret", "private");

    void SetUp() override {
        ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
        g_target = path;
    }
    void TearDown() override {
        g_swap = nullptr;
        g_target.clear();
    }
};

TEST_F(LogSocketSwapTest, ALinkSwappedInAfterTheBindKeepsItsTargetsMode) {
    g_swap = [&] {
        ::unlink(path.c_str());
        ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    };
    auto s = orv::logdev::open(path, nullptr);
    EXPECT_EQ(mode_of(victim) & 07777, 0600u);  // the link's target was not made writable by all
    EXPECT_TRUE(S_ISLNK(mode_of(path)));        // and the link was left alone
    if (s) orv::logdev::close(*s);
    EXPECT_FALSE(g_swap);  // the swap did happen
}

TEST_F(LogSocketSwapTest, AFileSwappedInBeforeTheRemovalAtCloseSurvives) {
    auto s = orv::logdev::open(path, nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(mode_of(path) & 07777, 0666u);
    g_swap = [&] { ASSERT_EQ(::rename(victim.c_str(), path.c_str()), 0); };
    orv::logdev::close(*s);
    EXPECT_FALSE(g_swap);
    EXPECT_TRUE(S_ISREG(mode_of(path)));  // the other user's file is still there
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "private");
}

}  // namespace
