#include "platform/remote_limit.hpp"

#include "platform/message.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace orv::remote {

std::optional<std::chrono::seconds> parse_limit(const char *value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    const char *end = value + std::strlen(value);
    long long seconds = 0;
    auto [stop, error] = std::from_chars(value, end, seconds);
    if (error != std::errc() || stop != end || seconds < 1 || seconds > kMaxLimit.count()) return std::nullopt;
    return std::chrono::seconds(seconds);
}

namespace {

std::chrono::seconds read_limit() {
    const char *value = std::getenv(kLimitVariable);
    if (value == nullptr || *value == '\0') return kDefaultLimit;
    if (std::optional<std::chrono::seconds> set = parse_limit(value)) return *set;
    message("ORV:: %s must be a whole number of seconds from 1 to %lld; the limit of remote commands is %lld s.\n",
            kLimitVariable, static_cast<long long>(kMaxLimit.count()), static_cast<long long>(kDefaultLimit.count()));
    return kDefaultLimit;
}

// Hosts that ran out of time, with when they are tried again.
struct Resting {
    std::mutex lock;
    std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> until;
};

Resting &resting_hosts() {
    static Resting hosts;
    return hosts;
}

// The host as it can be shown on one line.
std::string shown(std::string_view host) {
    std::string out;
    for (char c : host) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    return out;
}

}  // namespace

std::chrono::seconds limit() {
    static const std::chrono::seconds once = read_limit();
    return once;
}

std::chrono::seconds quiet_period() { return 3 * limit(); }

int Deadline::remaining_ms() const {
    auto left = at_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 1000000 ? 1000000 : static_cast<int>(ms);
}

bool wait_readable(int fd, const Deadline &deadline) {
    for (;;) {
        int ms = deadline.remaining_ms();
        if (ms == 0) return false;
        struct pollfd p = {fd, POLLIN, 0};
        int n = ::poll(&p, 1, ms);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true;  // the read that follows reports it
    }
}

std::optional<int> wait_child(pid_t pid, const Deadline &deadline) {
    // A pidfd becomes readable when the child ends. Where the kernel has
    // none, the child is looked at every few milliseconds.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        int status = 0;
        pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            if (pidfd >= 0) ::close(pidfd);
            return status;
        }
        if (got < 0 && errno != EINTR) {
            if (pidfd >= 0) ::close(pidfd);
            return -1;
        }
        int ms = deadline.remaining_ms();
        if (ms == 0) {
            if (pidfd >= 0) ::close(pidfd);
            return std::nullopt;
        }
        if (pidfd >= 0) {
            struct pollfd p = {pidfd, POLLIN, 0};
            ::poll(&p, 1, ms);
        } else {
            struct timespec pause = {0, 5L * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }
}

void kill_group_and_reap(pid_t leader) {
    ::kill(-leader, SIGKILL);
    int status = 0;
    while (::waitpid(leader, &status, 0) < 0 && errno == EINTR) {
    }
}

bool resting(std::string_view host) {
    Resting &hosts = resting_hosts();
    std::lock_guard<std::mutex> hold(hosts.lock);
    auto it = hosts.until.find(host);
    if (it == hosts.until.end()) return false;
    if (std::chrono::steady_clock::now() < it->second) return true;
    hosts.until.erase(it);
    return false;
}

void ran_out_of_time(std::string_view host) {
    {
        Resting &hosts = resting_hosts();
        std::lock_guard<std::mutex> hold(hosts.lock);
        hosts.until.insert_or_assign(std::string(host), std::chrono::steady_clock::now() + quiet_period());
    }
    message("ORV:: remote host %s did not answer within %lld s: answered as unreachable for %lld s.\n",
            shown(host).c_str(), static_cast<long long>(limit().count()),
            static_cast<long long>(quiet_period().count()));
}

void forget_hosts() {
    Resting &hosts = resting_hosts();
    std::lock_guard<std::mutex> hold(hosts.lock);
    hosts.until.clear();
}

}  // namespace orv::remote
