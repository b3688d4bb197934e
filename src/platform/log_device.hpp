// The log device of this platform: a Unix datagram socket that syslog(3),
// logger(1) and every other local client send their messages to, one
// datagram per message, each beginning with the "<N>" priority word.
//
// It stands in for a STREAMS log driver, whose messages carry the priority
// word in a control header of their own: here the header is parsed off the
// front of the datagram.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orv::logdev {

// The longest text handed on per message; the rest of a longer datagram is
// discarded.
inline constexpr std::size_t kTextMax = 1024;
// The longest priority word, "<1023>".
inline constexpr std::size_t kPriorityMax = 6;

enum class OpenError {
    none,
    socket,  // no socket could be made
    bind,    // the path is held by a live socket, is not a socket, or cannot be bound
};

// A bound log socket: its descriptor and the file it made. Trivial, so it
// can be module state of a JNI library without a static destructor.
struct LogSocket {
    int fd = -1;
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
};

// Binds a new datagram socket at path. A socket file at path that no
// process receives on (a connect to it is refused) is stale and is
// replaced; a live socket, or any file that is not a socket, is left alone
// and the open fails. The socket file is made writable by every local user,
// as a system log device is, before it appears at path: a file another user
// puts at path meanwhile is left as it is, and the open fails.
std::optional<LogSocket> open(const std::string &path, OpenError *error);

// True when a process receives on the socket at path (a link to one
// included): a datagram sent there would be taken.
bool owned(const std::string &path);

// Closes the socket and removes its file, if the file at its path is still
// the one it made (checked where nobody else can replace it).
void close(LogSocket &socket);

// Receives one datagram into buffer (at most capacity bytes; a longer
// datagram is cut there and its rest discarded), retrying when a signal
// interrupts the wait. Answers the number of bytes stored, or -1 when the
// receive fails.
long receive(int fd, char *buffer, std::size_t capacity);

// One received message: the priority word when the datagram began with a
// valid one, and the text after it.
struct Message {
    std::optional<int> priority;
    std::string_view text;
};

// Splits a datagram: a leading "<N>", N of 1 to 4 digits and at most 1023
// (the facility and level bits), is the priority word; the text is the rest,
// up to its first NUL byte and at most kTextMax bytes. Without a valid
// priority word the whole datagram is text.
Message parse(std::string_view datagram);

// The classes reported to Java: facility 1 for kernel messages, 2 for any
// other facility; priority 1 (emergency, alert, critical), 2 (error),
// 3 (warning, notice) or 4 (info, debug).
int facility_class(int priority);
int priority_class(int priority);

}  // namespace orv::logdev
