#include "platform/runner.hpp"

#include "kit/field_cut.hpp"
#include "kit/line_splitter.hpp"
#include "platform/message.hpp"
#include "platform/remote_limit.hpp"
#include "platform/root.hpp"
#include "platform/spawn.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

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

bool plain_char(char c);

// The path of a remote copy as a word for the other node's shell: as it
// stands when it is an absolute path of characters the shell gives no
// meaning, else quoted. Every remote copy reads a plain path alike: BSD rcp
// and scp -O have the other node's shell read it, scp's SFTP mode takes it
// as it stands, and scp -O checks that the file sent is the one named. A
// quoted path reaches only the copies that have a shell read it.
std::string remote_path_word(std::string_view path) {
    bool plain = !path.empty() && path.front() == '/' && std::all_of(path.begin(), path.end(), plain_char);
    return plain ? std::string(path) : shell_quote(path);
}

// The line of a refused host: it fails at once and prints nothing.
constexpr const char *kRefusedHostLine = "exit 1";

// Says that the host is refused, with control characters shown as '?' so
// that the message stays one line.
void say_refused(std::string_view host) {
    std::string shown;
    for (char c : host) shown.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    message("ORV:: remote host %s refused: not a plain host name or address.\n", shown.c_str());
}

}  // namespace

bool plain_host_name(std::string_view host) {
    if (host.empty() || host.front() == '-') return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

bool ipv6_literal(std::string_view host) {
    if (host.size() >= INET6_ADDRSTRLEN || host.find(':') == std::string_view::npos) return false;
    std::string text(host);
    in6_addr addr;
    return ::inet_pton(AF_INET6, text.c_str(), &addr) == 1;
}

bool remote_host_allowed(std::string_view host, RemoteUse use) {
    return plain_host_name(host) || (use == RemoteUse::shell && ipv6_literal(host));
}

namespace {

// Whether the host is refused for that use; says so when it is.
bool refused_host(std::string_view host, RemoteUse use) {
    if (remote_host_allowed(host, use)) return false;
    say_refused(host);
    return true;
}

}  // namespace

std::string remote_line(std::string_view rsh, std::string_view host, std::string_view remote) {
    if (refused_host(host, RemoteUse::shell)) return kRefusedHostLine;
    std::string out = (!rsh.empty() && rsh.front() == '/') ? shell_quote(rooted(rsh)) : std::string(rsh);
    out += ' ';
    out += shell_quote(host);
    out += ' ';
    out += shell_quote(remote);
    return out;
}

std::string remote_copy_line(std::string_view rcp, std::string_view host, std::string_view path,
                             std::string_view dest) {
    if (refused_host(host, RemoteUse::copy)) return kRefusedHostLine;
    std::string source(host);
    source += ':';
    source += remote_path_word(path);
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

// Spawns /bin/sh -c line; a remote command leads a process group of its
// own, so that all of it can be killed when it runs out of time.
bool spawn_shell(const std::string &line, int stdout_fd, bool own_group, pid_t &pid) {
    SpawnOptions options;
    options.shell_line = &line;
    options.stdout_fd = stdout_fd;
    options.new_process_group = own_group;
    return spawn(options, pid);
}

// A command line that the shell would do nothing with but start one program
// with fixed words: its words, and the redirections to /dev/null after them.
struct DirectCommand {
    std::vector<std::string> argv;
    bool stdout_null = false;
    bool stderr_null = false;
};

// Characters of a word outside quotes that the shell gives no meaning. '='
// is among them, but makes the first word an assignment: see below.
bool plain_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("_./,:@%+-=", c) != nullptr;
}

// The words that the shell runs itself when they name the command: its
// reserved words and builtins.
bool shell_own(std::string_view word) {
    static constexpr std::string_view kOwn[] = {
        "!",       "{",     "}",       "case",     "do",    "done",   "elif",   "else",  "esac",     "fi",     "for",
        "if",      "in",    "then",    "until",    "while", ".",      ":",      "[",     "alias",    "bg",     "break",
        "cd",      "chdir", "command", "continue", "echo",  "eval",   "exec",   "exit",  "export",   "false",  "fg",
        "getopts", "hash",  "jobs",    "kill",     "local", "printf", "pwd",    "read",  "readonly", "return", "set",
        "shift",   "test",  "times",   "trap",     "true",  "type",   "ulimit", "umask", "unalias",  "unset",  "wait",
    };
    return std::find(std::begin(kOwn), std::end(kOwn), word) != std::end(kOwn);
}

// Reads the line as DirectCommand: blank-separated words made of plain
// characters, '...' (no quote inside) and \' (what shell_quote writes), then
// "2>/dev/null" or ">/dev/null" (with or without a blank after the '>'),
// each at most once. Anything else is left to the shell.
std::optional<DirectCommand> direct_command(std::string_view line) {
    DirectCommand cmd;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto blank = [&](std::size_t at) { return at < n && (line[at] == ' ' || line[at] == '\t'); };
    bool redirected = false;
    for (;;) {
        while (blank(i)) ++i;
        if (i == n) break;
        int fd = line.compare(i, 2, "2>") == 0 ? 2 : line[i] == '>' ? 1 : 0;
        if (fd != 0) {
            i += fd == 2 ? 2 : 1;
            while (blank(i)) ++i;
            constexpr std::string_view kNull = "/dev/null";
            if (line.compare(i, kNull.size(), kNull) != 0) return std::nullopt;
            i += kNull.size();
            if (i < n && !blank(i)) return std::nullopt;
            bool &seen = fd == 2 ? cmd.stderr_null : cmd.stdout_null;
            if (seen) return std::nullopt;
            seen = true;
            redirected = true;
            continue;
        }
        if (redirected) return std::nullopt;
        std::string word;
        bool assignment = false;
        while (i < n && !blank(i)) {
            char c = line[i];
            if (c == '\'') {
                std::size_t close = line.find('\'', i + 1);
                if (close == std::string_view::npos) return std::nullopt;
                word.append(line.substr(i + 1, close - i - 1));
                i = close + 1;
            } else if (c == '\\' && i + 1 < n && line[i + 1] == '\'') {
                word.push_back('\'');
                i += 2;
            } else if (plain_char(c)) {
                if (c == '=') assignment = true;
                word.push_back(c);
                ++i;
            } else {
                return std::nullopt;
            }
        }
        if (cmd.argv.empty() && (assignment || word.empty() || shell_own(word))) return std::nullopt;
        cmd.argv.push_back(std::move(word));
    }
    if (cmd.argv.empty()) return std::nullopt;
    return cmd;
}

// Whether the file is one that exec starts as it stands: a regular file
// that this process may execute, beginning with "#!" or the ELF magic.
// Anything else (the shell's own not-found or permission error, a script
// without "#!" that the shell runs itself) is left to the shell, so that the
// outcome never depends on how posix_spawn reports a failed exec.
bool startable(const std::string &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char head[4] = {};
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    return (n >= 2 && head[0] == '#' && head[1] == '!') || (n == 4 && std::memcmp(head,
                                                                                  "\x7f"
                                                                                  "ELF",
                                                                                  4) == 0);
}

// The file the shell would start for the command name: a name with a '/'
// as it stands, else the first regular file of that name in a directory of
// PATH; and only when exec starts it as it stands (startable). Nothing when
// the shell would not start a file by that search (no PATH, or one with the
// shell's own '%' entries): the shell decides then.
std::optional<std::string> program_path(const std::string &name) {
    if (name.find('/') != std::string::npos) return startable(name) ? std::optional<std::string>(name) : std::nullopt;
    const char *path = std::getenv("PATH");
    if (path == nullptr || std::strchr(path, '%') != nullptr) return std::nullopt;
    std::string_view dirs(path);
    for (;;) {
        std::size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        std::string full = dir.empty() ? name : std::string(dir) + "/" + name;
        struct stat st;
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return startable(full) ? std::optional<std::string>(full) : std::nullopt;
        if (colon == std::string_view::npos) return std::nullopt;
        dirs.remove_prefix(colon + 1);
    }
}

bool variable_name(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// The environment that the shell hands to the programs it starts: the
// host's, with PWD naming the working directory (the shell keeps the
// inherited PWD when it names that directory, else sets the real path).
// Nothing when the shell would change more than that: an entry that is no
// NAME=VALUE, a name given twice, or one of the variables it sets itself.
class ChildEnvironment {
public:
    bool make() {
        std::vector<std::string_view> names;
        const char *pwd = nullptr;
        std::size_t pwd_at = 0;
        for (char **e = environ; *e != nullptr; ++e) {
            std::string_view entry(*e);
            std::size_t eq = entry.find('=');
            if (eq == std::string_view::npos || !variable_name(entry.substr(0, eq))) return false;
            std::string_view name = entry.substr(0, eq);
            if (name == "PPID" || name == "OPTIND" || name == "IFS") return false;
            if (name == "PWD") {
                pwd = *e + eq + 1;
                pwd_at = static_cast<std::size_t>(e - environ);
            }
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) != names.end()) return false;
        if (pwd != nullptr && same_directory(pwd)) {
            envp_ = environ;
            return true;
        }
        char *cwd = ::getcwd(nullptr, 0);
        if (cwd == nullptr) return false;
        pwd_entry_ = std::string("PWD=") + cwd;
        std::free(cwd);
        for (char **e = environ; *e != nullptr; ++e) own_.push_back(*e);
        if (pwd != nullptr)
            own_[pwd_at] = pwd_entry_.data();
        else
            own_.push_back(pwd_entry_.data());
        own_.push_back(nullptr);
        envp_ = own_.data();
        return true;
    }
    char *const *envp() const { return envp_; }

private:
    static bool same_directory(const char *pwd) {
        struct stat a, b;
        return pwd[0] == '/' && ::stat(pwd, &a) == 0 && ::stat(".", &b) == 0 && a.st_dev == b.st_dev &&
               a.st_ino == b.st_ino;
    }

    std::string pwd_entry_;
    std::vector<char *> own_;
    char *const *envp_ = nullptr;
};

// A started child: its pid, and how its end is reported.
struct Child {
    pid_t pid = 0;
    bool direct = false;       // the program itself, not a shell
    bool stderr_null = false;  // its standard error goes to /dev/null
};

// Starts the line: directly when it is a DirectCommand whose program can be
// started, else (and always when asked) through the shell, which then
// reports whatever stopped the direct start (not found, not executable...)
// with its own message and status.
bool start(const std::string &line, Start how, int stdout_fd, Child &child, bool own_group = false) {
    if (how == Start::automatic) {
        std::optional<DirectCommand> cmd = direct_command(line);
        std::optional<std::string> path = cmd ? program_path(cmd->argv[0]) : std::nullopt;
        ChildEnvironment env;
        if (path && env.make()) {
            std::vector<char *> argv;
            for (std::string &w : cmd->argv) argv.push_back(w.data());
            argv.push_back(nullptr);
            // A file found through an empty PATH entry is in the working
            // directory: named with "./" so that it is not searched again.
            if (path->find('/') == std::string::npos) path->insert(0, "./");
            SpawnOptions options;
            options.path = path->c_str();
            options.argv = argv.data();
            options.envp = env.envp();
            options.stdout_fd = stdout_fd;
            options.stdout_null = cmd->stdout_null;
            options.stderr_null = cmd->stderr_null;
            options.new_process_group = own_group;
            if (spawn(options, child.pid)) {
                child.direct = true;
                child.stderr_null = cmd->stderr_null;
                return true;
            }
        }
    }
    child.direct = false;
    return spawn_shell(line, stdout_fd, own_group, child.pid);
}

// A signal's text as strsignal(3) words it, from sigdescr_np, which keeps
// no buffer: queries end children from several threads at once.
std::string signal_text(int sig) {
    if (const char *text = ::sigdescr_np(sig)) return text;
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return "Real-time signal " + std::to_string(sig - SIGRTMIN);
    return "Unknown signal " + std::to_string(sig);
}

// What the shell makes of the end of a program it started: a program ended
// by a signal is exit status 128 + the signal, and the shell says which
// signal on its standard error (none for SIGINT and SIGPIPE), which the
// line's "2>/dev/null" covers as well.
int as_shell_reports(const Child &child, int status) {
    if (!child.direct || !WIFSIGNALED(status)) return status;
    int sig = WTERMSIG(status);
    if (sig != SIGINT && sig != SIGPIPE && !child.stderr_null) {
        std::string text = signal_text(sig);
        if (WCOREDUMP(status)) text += " (core dumped)";
        text += '\n';
        ssize_t ignored = ::write(2, text.data(), text.size());
        (void)ignored;
    }
    return (128 + sig) << 8;
}

// Says once why no command's status can be read when the host ignores
// SIGCHLD: its children are then reaped by the kernel, and waitpid finds none.
void explain_lost_child() {
    static std::atomic<bool> said{false};
    struct sigaction sa;
    if (::sigaction(SIGCHLD, nullptr, &sa) != 0) return;
    if (sa.sa_handler != SIG_IGN && (sa.sa_flags & SA_NOCLDWAIT) == 0) return;
    if (said.exchange(true)) return;
    message(
        "ORV:: SIGCHLD is ignored in this process, so the exit status of no command can be read and every "
        "query that runs one fails.\n");
}

int wait_for(const Child &child) {
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0) {
        int error = errno;
        if (error == ECHILD) explain_lost_child();
        if (error != EINTR) return -1;
    }
    return as_shell_reports(child, status);
}

}  // namespace

namespace {

// Reads the child's output to its end, through the field selection when
// there is one, and reaps it. With a deadline (a remote command), a child
// that has not ended by then has its process group killed and reaped:
// false then, nothing more read.
bool read_and_reap(const Child &child, Fd &read_end, std::size_t max_line, const Fields *fields,
                   const LineHandler &on_line, const remote::Deadline *deadline, int &status) {
    // A handler that throws (out of memory) stops the hand-over, but the
    // output is still drained and the child reaped before the exception
    // goes on, so no process is left behind.
    std::exception_ptr failure;
    LineSplitter splitter(max_line, LongLine::cut);
    std::optional<FieldCut> cut;
    if (fields != nullptr) cut.emplace(*fields, max_line + 1);
    const FieldCut::Sink to_splitter = [&](std::string_view bytes) { splitter.feed(bytes, on_line); };
    char buf[4096];
    for (;;) {
        if (deadline != nullptr && !remote::wait_readable(read_end.get(), *deadline)) {
            remote::kill_group_and_reap(child.pid);
            if (failure) std::rethrow_exception(failure);
            return false;
        }
        ssize_t n = ::read(read_end.get(), buf, sizeof buf);
        if (n > 0) {
            if (failure) continue;
            try {
                std::string_view chunk(buf, static_cast<std::size_t>(n));
                if (cut)
                    cut->feed(chunk, to_splitter);
                else
                    splitter.feed(chunk, on_line);
            } catch (...) {
                failure = std::current_exception();
            }
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    if (!failure) {
        try {
            if (cut) cut->finish(to_splitter);
            if (splitter.finish()) on_line(splitter.line());
        } catch (...) {
            failure = std::current_exception();
        }
    }
    read_end.reset();

    if (deadline == nullptr) {
        status = wait_for(child);
    } else {
        // The output has ended, but the command may not have.
        std::optional<int> ended = remote::wait_child(child.pid, *deadline);
        if (!ended) {
            remote::kill_group_and_reap(child.pid);
            if (failure) std::rethrow_exception(failure);
            return false;
        }
        if (*ended < 0) explain_lost_child();
        status = *ended < 0 ? -1 : as_shell_reports(child, *ended);
    }
    if (failure) std::rethrow_exception(failure);
    return true;
}

// The result of a remote command that ran out of time, or of a host that
// did so a moment ago: that of a host that cannot be reached (rsh and rcp
// end with status 1 and print nothing on standard output).
CommandResult unreachable() {
    CommandResult result;
    result.started = true;
    result.wait_status = 1 << 8;
    result.timed_out = true;
    return result;
}

// Runs the line with its output on a pipe, as run_lines says; with a
// deadline in a process group of its own. False when it ran out of time.
bool run_piped(const std::string &line, Start how, std::size_t max_line, const Fields *fields,
               const LineHandler &on_line, const remote::Deadline *deadline, CommandResult &result) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return true;
    Fd read_end(fds[0]);
    Fd write_end(fds[1]);

    Child child;
    if (!start(line, how, write_end.get(), child, deadline != nullptr)) return true;
    write_end.reset();

    int status = 0;
    if (!read_and_reap(child, read_end, max_line, fields, on_line, deadline, status)) return false;
    if (status < 0) return true;
    result.started = true;
    result.wait_status = status;
    return true;
}

// Runs a remote line within the limit. Its lines are held until the command
// has ended in time, so that one that runs out of time hands on nothing;
// past kRemoteHeldMax bytes they are handed on as they come.
CommandResult run_remote(const std::string &line, std::size_t max_line, const Fields *fields,
                         const LineHandler &on_line, std::string_view host) {
    if (remote::resting(host)) return unreachable();

    std::vector<std::string> held;
    std::size_t held_bytes = 0;
    bool streaming = false;
    auto hold = [&](std::string_view l) {
        if (!streaming && held_bytes + l.size() > kRemoteHeldMax) {
            streaming = true;
            for (const std::string &h : held) on_line(h);
            held.clear();
        }
        if (streaming) {
            on_line(l);
            return;
        }
        held.emplace_back(l);
        held_bytes += l.size();
    };
    remote::Deadline deadline(remote::limit());
    CommandResult result;
    if (!run_piped(line, Start::automatic, max_line, fields, hold, &deadline, result)) {
        remote::ran_out_of_time(host);
        return unreachable();
    }
    for (const std::string &h : held) on_line(h);
    return result;
}

}  // namespace

CommandResult run_lines(const std::string &line, std::size_t max_line, const LineHandler &on_line, Start how) {
    CommandResult result;
    run_piped(line, how, max_line, nullptr, on_line, nullptr, result);
    return result;
}

CommandResult run_lines(const std::string &line, std::size_t max_line, const LineHandler &on_line, Remote remote) {
    return run_remote(line, max_line, nullptr, on_line, remote.host);
}

CommandResult run_field_lines(const std::string &line, const Fields &fields, std::size_t max_line,
                              const LineHandler &on_line, Start how) {
    CommandResult result;
    run_piped(line, how, max_line, &fields, on_line, nullptr, result);
    return result;
}

CommandResult run_field_lines(const std::string &line, const Fields &fields, std::size_t max_line,
                              const LineHandler &on_line, Remote remote) {
    return run_remote(line, max_line, &fields, on_line, remote.host);
}

CommandResult run_capture(const std::string &line, std::size_t max_line, std::vector<std::string> &lines) {
    return run_lines(line, max_line, [&lines](std::string_view l) { lines.emplace_back(l); });
}

CommandResult run_status(const std::string &line, Start how) {
    CommandResult result;
    Child child;
    if (!start(line, how, -1, child)) return result;
    int status = wait_for(child);
    if (status < 0) return result;
    result.started = true;
    result.wait_status = status;
    return result;
}

CommandResult run_status(const std::string &line, Remote remote) {
    if (remote::resting(remote.host)) return unreachable();
    CommandResult result;
    Child child;
    if (!start(line, Start::automatic, -1, child, true)) return result;
    std::optional<int> ended = remote::wait_child(child.pid, remote::Deadline(remote::limit()));
    if (!ended) {
        remote::kill_group_and_reap(child.pid);
        remote::ran_out_of_time(remote.host);
        return unreachable();
    }
    if (*ended < 0) {
        explain_lost_child();
        return result;
    }
    result.started = true;
    result.wait_status = as_shell_reports(child, *ended);
    return result;
}

}  // namespace orv
