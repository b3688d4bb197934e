#include "platform/log_device.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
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

// The name of the socket's file inside a private directory.
constexpr const char *kTempName = "s";

// A directory beside a path that only this process can enter (mode 0700,
// a fresh name from mkdtemp), held open, and removed when done if empty.
struct PrivateDir {
    std::string path;
    int fd = -1;

    bool make(const std::string &beside) {
        std::size_t slash = beside.rfind('/');
        std::string pattern = (slash == std::string::npos ? std::string(".") : beside.substr(0, slash)) +
                              "/.orvadm-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        path = pattern;
        fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return fd >= 0;
    }
    ~PrivateDir() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::rmdir(path.c_str());
    }
};

// Renames a file unless the new name exists; where the file system cannot
// rename that way, a hard link does the same.
bool move_no_replace(int from_dir, const char *from, int to_dir, const char *to) {
    if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::linkat(from_dir, from, to_dir, to, 0) != 0) return false;
    ::unlinkat(from_dir, from, 0);
    return true;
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
    // The socket is bound and given its mode inside a directory only this
    // process can enter, then moved into place without replacing anything:
    // no file another user swaps in at path ever has its mode changed.
    sockaddr_un addr, temp;
    PrivateDir dir;
    struct stat st;
    bool placed = make_address(path, addr) && clear_path(addr) && dir.make(path) &&
                  make_address(dir.path + "/" + kTempName, temp) &&
                  ::bind(fd, reinterpret_cast<const sockaddr *>(&temp), sizeof temp) == 0 &&
                  ::fchmodat(dir.fd, kTempName, 0666, 0) == 0 &&  // any local program may log
                  ::fstatat(dir.fd, kTempName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                  move_no_replace(dir.fd, kTempName, AT_FDCWD, path.c_str());
    if (!placed) {
        if (dir.fd >= 0) ::unlinkat(dir.fd, kTempName, 0);
        ::close(fd);
        *error = OpenError::bind;
        return std::nullopt;
    }
    LogSocket s;
    s.fd = fd;
    s.path = path;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    return s;
}

bool owned(const std::string &path) {
    sockaddr_un addr;
    if (!make_address(path, addr)) return false;
    int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    int rc;
    do {
        rc = ::connect(probe, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    ::close(probe);
    return rc == 0;
}

void close(LogSocket &socket) {
    if (socket.fd < 0) return;
    // The file at the path is first moved aside into a private directory,
    // where nobody else can replace it, and removed there only when it is
    // the socket's own; anything else is moved back.
    PrivateDir dir;
    if (dir.make(socket.path) && ::renameat(AT_FDCWD, socket.path.c_str(), dir.fd, kTempName) == 0) {
        struct stat st;
        if (::fstatat(dir.fd, kTempName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) &&
            st.st_dev == socket.dev && st.st_ino == socket.ino)
            ::unlinkat(dir.fd, kTempName, 0);
        else
            move_no_replace(dir.fd, kTempName, AT_FDCWD, socket.path.c_str());  // else it stays in dir
    }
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
