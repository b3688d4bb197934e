#include "platform/log_device.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orv::logdev {

namespace {

bool make_address(const std::string &path, sockaddr_un &addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path || path.find('\0') != std::string::npos) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// True when some process receives on the socket file at addr.
bool socket_is_live(const sockaddr_un &addr) {
    int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return true;  // cannot tell: never remove what may be in use
    int rc;
    do {
        rc = ::connect(probe, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    bool live = rc == 0 || errno != ECONNREFUSED;
    ::close(probe);
    return live;
}

// Makes room at the path: nothing there, or a stale socket file removed.
bool clear_path(const sockaddr_un &addr) {
    struct stat st;
    if (::lstat(addr.sun_path, &st) != 0) return errno == ENOENT;
    if (!S_ISSOCK(st.st_mode)) return false;
    if (socket_is_live(addr)) return false;
    return ::unlink(addr.sun_path) == 0 || errno == ENOENT;
}

}  // namespace

std::optional<LogSocket> open(const std::string &path, OpenError *error) {
    OpenError ignored;
    if (error == nullptr) error = &ignored;
    *error = OpenError::none;
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = OpenError::socket;
        return std::nullopt;
    }
    sockaddr_un addr;
    struct stat st;
    if (!make_address(path, addr) || !clear_path(addr) ||
        ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::lstat(addr.sun_path, &st) != 0) {
        ::close(fd);
        *error = OpenError::bind;
        return std::nullopt;
    }
    // Any local program may log, as with the system's own log device.
    ::chmod(addr.sun_path, 0666);
    LogSocket s;
    s.fd = fd;
    s.path = path;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    return s;
}

void close(LogSocket &socket) {
    if (socket.fd < 0) return;
    struct stat st;
    if (::lstat(socket.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == socket.dev &&
        st.st_ino == socket.ino)
        ::unlink(socket.path.c_str());
    ::close(socket.fd);
    socket = LogSocket{};
}

long receive(int fd, char *buffer, std::size_t capacity) {
    for (;;) {
        ssize_t n = ::recv(fd, buffer, capacity, 0);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

Message parse(std::string_view datagram) {
    Message m;
    std::string_view rest = datagram;
    if (datagram.size() >= 3 && datagram[0] == '<') {
        std::size_t i = 1;
        int value = 0;
        while (i < datagram.size() && i <= 4 && datagram[i] >= '0' && datagram[i] <= '9') {
            value = value * 10 + (datagram[i] - '0');
            ++i;
        }
        if (i > 1 && i < datagram.size() && datagram[i] == '>' && value <= 1023) {
            m.priority = value;
            rest = datagram.substr(i + 1);
        }
    }
    std::size_t nul = rest.find('\0');
    if (nul != std::string_view::npos) rest = rest.substr(0, nul);
    if (rest.size() > kTextMax) rest = rest.substr(0, kTextMax);
    m.text = rest;
    return m;
}

int facility_class(int priority) { return (priority & 0x3F8) == 0 ? 1 : 2; }

int priority_class(int priority) {
    switch (priority & 7) {
        case 0:
        case 1:
        case 2:
            return 1;
        case 3:
            return 2;
        case 4:
        case 5:
            return 3;
        default:
            return 4;
    }
}

}  // namespace orv::logdev
