#include "platform/runner.hpp"

#include "platform/message.hpp"
#include "platform/root.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

extern char **environ;

namespace orv {

std::string shell_quote(std::string_view word) {
    // Inside single quotes the shell gives no character a meaning; a single
    // quote itself is written as '\'' (close, escaped quote, reopen).
    std::string out;
    out.reserve(word.size() + 2);
    out.push_back('\'');
    for (char c : word) {
        if (c == '\'')
            out.append("'\\''");
        else
            out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

namespace {

// The line of a refused host: it fails at once and prints nothing.
constexpr const char *kRefusedHostLine = "exit 1";

// Whether the host would reach rsh or rcp as an option; says so when it would.
bool refused_host(std::string_view host) {
    if (host.empty() || host.front() != '-') return false;
    std::string shown;
    for (char c : host) shown.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    message("ORV:: remote host %s refused: a host name must not begin with \"-\".\n", shown.c_str());
    return true;
}

}  // namespace

std::string remote_line(std::string_view rsh, std::string_view host, std::string_view remote) {
    if (refused_host(host)) return kRefusedHostLine;
    std::string out = (!rsh.empty() && rsh.front() == '/') ? shell_quote(rooted(rsh)) : std::string(rsh);
    out += ' ';
    out += shell_quote(host);
    out += ' ';
    out += shell_quote(remote);
    return out;
}

std::string remote_copy_line(std::string_view rcp, std::string_view host, std::string_view path,
                             std::string_view dest) {
    if (refused_host(host)) return kRefusedHostLine;
    std::string source(host);
    source += ':';
    source += shell_quote(path);
    std::string out(rcp);
    out += " -p ";
    out += shell_quote(source);
    out += ' ';
    out += shell_quote(dest);
    return out;
}

bool CommandResult::exited() const { return started && WIFEXITED(wait_status); }

int CommandResult::exit_code() const { return exited() ? WEXITSTATUS(wait_status) : -1; }

namespace {

// Owns a descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Spawns /bin/sh -c line. stdout_fd, when not negative, becomes the child's
// standard output. Every descriptor above 2 is closed in the child, and the
// child starts with default signal dispositions and an empty signal mask
// (the JVM blocks and catches signals that a shell must not inherit).
bool spawn_shell(const std::string &line, int stdout_fd, pid_t &pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0;
    if (ok && stdout_fd >= 0) ok = posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1) == 0;
    if (ok) ok = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;

    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    if (ok) ok = posix_spawnattr_setsigdefault(&attr, &all) == 0;
    if (ok) ok = posix_spawnattr_setsigmask(&attr, &none) == 0;
    if (ok) ok = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;

    if (ok) {
        char sh[] = "sh";
        char dash_c[] = "-c";
        char *argv[] = {sh, dash_c, const_cast<char *>(line.c_str()), nullptr};
        ok = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ) == 0;
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Splits the byte stream into lines of at most max_line bytes.
class LineSplitter {
public:
    LineSplitter(std::size_t max_line, const LineHandler &on_line)
        : max_(max_line == 0 ? 1 : max_line), on_line_(on_line) {}

    void feed(const char *data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            char c = data[i];
            if (dropping_) {
                if (c == '\n') dropping_ = false;
                continue;
            }
            line_.push_back(c);
            if (c == '\n') {
                flush();
            } else if (line_.size() == max_) {
                flush();
                dropping_ = true;
            }
        }
    }

    void finish() {
        if (!line_.empty()) flush();
    }

private:
    void flush() {
        on_line_(line_);
        line_.clear();
    }

    std::size_t max_;
    const LineHandler &on_line_;
    std::string line_;
    bool dropping_ = false;
};

}  // namespace

CommandResult run_lines(const std::string &line, std::size_t max_line, const LineHandler &on_line) {
    CommandResult result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;
    Fd read_end(fds[0]);
    Fd write_end(fds[1]);

    pid_t pid = 0;
    if (!spawn_shell(line, write_end.get(), pid)) return result;
    write_end.reset();

    // A handler that throws (out of memory) stops the hand-over, but the
    // output is still drained and the child reaped before the exception
    // goes on, so no process is left behind.
    std::exception_ptr failure;
    LineSplitter splitter(max_line, on_line);
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(read_end.get(), buf, sizeof buf);
        if (n > 0) {
            if (failure) continue;
            try {
                splitter.feed(buf, static_cast<std::size_t>(n));
            } catch (...) {
                failure = std::current_exception();
            }
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    if (!failure) {
        try {
            splitter.finish();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    read_end.reset();

    int status = wait_for(pid);
    if (failure) std::rethrow_exception(failure);
    if (status < 0) return result;
    result.started = true;
    result.wait_status = status;
    return result;
}

CommandResult run_capture(const std::string &line, std::size_t max_line, std::vector<std::string> &lines) {
    return run_lines(line, max_line, [&lines](std::string_view l) { lines.emplace_back(l); });
}

CommandResult run_status(const std::string &line) {
    CommandResult result;
    pid_t pid = 0;
    if (!spawn_shell(line, -1, pid)) return result;
    int status = wait_for(pid);
    if (status < 0) return result;
    result.started = true;
    result.wait_status = status;
    return result;
}

}  // namespace orv
