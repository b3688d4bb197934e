#include "platform/wake.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace orv {

int make_wake() { return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void raise_wake(int wake) {
    if (wake < 0) return;
    std::uint64_t one = 1;
    // Never read back, so the counter stays above zero and the descriptor
    // readable; a full counter is raised already.
    ssize_t ignored = ::write(wake, &one, sizeof one);
    (void)ignored;
}

bool raised(int wake) {
    if (wake < 0) return false;
    pollfd p = {wake, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

Ready wait_readable(int fd, int wake) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        int n = ::poll(p, wake >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Ready::failed;
        if (wake >= 0 && (p[1].revents & POLLIN) != 0) return Ready::woken;
        if ((p[0].revents & POLLNVAL) != 0) return Ready::failed;
        if (p[0].revents != 0) return Ready::data;
    }
}

}  // namespace orv
