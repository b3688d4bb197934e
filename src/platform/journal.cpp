#include "platform/journal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/log_device.hpp"
#include "platform/root.hpp"
#include "util/paths.hpp"

extern char **environ;

namespace orv::journal {

namespace {

// The fields journalctl is asked for: those of a log message, and the
// cursor it always adds.
constexpr const char *kFields = "MESSAGE,SYSLOG_IDENTIFIER,SYSLOG_PID,_PID,_COMM,SYSLOG_FACILITY,PRIORITY,_TRANSPORT";

// A running journalctl and the entries it has written but not yet read.
struct State {
    pid_t pid = -1;
    int fd = -1;
    ExportParser parser;
    std::string cursor;  // of the last entry delivered
    ExportParser::Entry entry;
};

// Starts journalctl with args, its standard output a pipe; false when it
// cannot be started.
bool spawn(State &state, const std::vector<std::string> &args) {
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(paths::kJournalctl));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // No signal of the host process's threads blocked or ignored in the child.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int rc = ::posix_spawnp(&pid, paths::kJournalctl, &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    if (rc != 0) {
        ::close(pipefd[0]);
        return false;
    }
    state.pid = pid;
    state.fd = pipefd[0];
    state.parser = ExportParser{};
    return true;
}

void stop(State &state) {
    if (state.fd >= 0) ::close(state.fd);
    if (state.pid > 0) {
        ::kill(state.pid, SIGKILL);  // it only reads
        while (::waitpid(state.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    state.fd = -1;
    state.pid = -1;
}

// The common arguments: export form, the fields, the installation root.
std::vector<std::string> base_args() {
    std::vector<std::string> args = {"--quiet", "--output=export", std::string("--output-fields=") + kFields};
    std::string root = orv::rooted("/");
    if (root != "/") args.push_back("--root=" + root);
    return args;
}

// Reads the next entry into state.entry; false at the end of the output.
bool read_entry(State &state) {
    for (;;) {
        ExportParser::Result r = state.parser.next(state.entry);
        if (r == ExportParser::Result::entry) return true;
        if (r == ExportParser::Result::bad) return false;
        char chunk[65536];
        ssize_t n = ::read(state.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        state.parser.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
}

// Follows the journal after the cursor (from its start when there is none).
bool follow(State &state) {
    std::vector<std::string> args = base_args();
    args.push_back("--follow");
    args.push_back("--no-tail");  // every entry after the cursor, not the last ten
    if (!state.cursor.empty()) args.push_back("--after-cursor=" + state.cursor);
    return spawn(state, args);
}

// A decimal field value from 0 to max, or none.
std::optional<int> number(const std::optional<std::string_view> &value, int max) {
    if (!value || value->empty() || value->size() > 4) return std::nullopt;
    int n = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > max) return std::nullopt;
    return n;
}

std::optional<std::string_view> value(const State &state, std::string_view name) {
    return ExportParser::value(state.entry, name);
}

}  // namespace

void ExportParser::feed(std::string_view bytes) {
    if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    buffer_.append(bytes);
}

ExportParser::Result ExportParser::next(Entry &entry) {
    // A value longer than this is no log message's: the stream is broken.
    constexpr std::uint64_t kValueMax = std::uint64_t(1) << 30;
    entry.clear();
    std::size_t at = pos_;
    for (;;) {
        std::size_t nl = buffer_.find('\n', at);
        if (nl == std::string::npos) return Result::more;
        std::string_view line(buffer_.data() + at, nl - at);
        if (line.empty()) {
            at = nl + 1;
            pos_ = at;
            if (!entry.empty()) return Result::entry;
            continue;  // blank lines between entries
        }
        std::size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
            entry.emplace_back(line.substr(0, eq), line.substr(eq + 1));
            at = nl + 1;
            continue;
        }
        std::size_t size_at = nl + 1;
        if (buffer_.size() < size_at + 8) return Result::more;
        std::uint64_t size = 0;
        for (int i = 7; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(buffer_[size_at + i]);
        if (size > kValueMax) return Result::bad;
        std::size_t data_at = size_at + 8;
        if (buffer_.size() < data_at + size + 1) return Result::more;
        if (buffer_[data_at + size] != '\n') return Result::bad;
        entry.emplace_back(line, std::string_view(buffer_.data() + data_at, size));
        at = data_at + size + 1;
    }
}

std::optional<std::string_view> ExportParser::value(const Entry &entry, std::string_view name) {
    for (const auto &[n, v] : entry)
        if (n == name) return v;
    return std::nullopt;
}

bool running() {
    struct stat st;
    return ::stat(orv::rooted(paths::kJournalSocket).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

int priority_word(const Fields &fields, int last) {
    std::optional<int> facility = number(fields.facility, 1023 >> 3);
    std::optional<int> level = number(fields.priority, 7);
    int word = (facility ? *facility : last >> 3) * 8 + (level ? *level : last & 7);
    if (fields.transport == "kernel") word &= 7;
    return word;
}

std::string text(const Fields &fields) {
    std::string out;
    std::optional<std::string_view> identifier = fields.identifier ? fields.identifier : fields.comm;
    std::optional<std::string_view> pid = fields.syslog_pid ? fields.syslog_pid : fields.pid;
    if (identifier) {
        out.append(*identifier);
        if (pid) out.append("[").append(*pid).append("]");
        out.append(": ");
    }
    if (fields.message) out.append(*fields.message);
    std::size_t nul = out.find('\0');
    if (nul != std::string::npos) out.resize(nul);
    if (out.size() > logdev::kTextMax) out.resize(logdev::kTextMax);
    return out;
}

bool open(Reader &reader, std::string *why) {
    close(reader);
    auto *state = new State;
    // The cursor of the last entry now, so that following starts after it.
    std::vector<std::string> args = base_args();
    args.push_back("--lines=1");
    if (!spawn(*state, args)) {
        *why = std::string("cannot run ") + paths::kJournalctl;
        delete state;
        return false;
    }
    bool any = read_entry(*state);
    if (any) state->cursor = std::string(value(*state, "__CURSOR").value_or(""));
    int status = 0;
    ::close(state->fd);
    state->fd = -1;
    while (::waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {
    }
    state->pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || (any && state->cursor.empty()) || !follow(*state)) {
        *why = std::string(paths::kJournalctl) + " cannot read the journal";
        delete state;
        return false;
    }
    reader.state = state;
    return true;
}

bool next(Reader &reader, Fields &fields) {
    auto *state = static_cast<State *>(reader.state);
    if (state == nullptr) return false;
    // journalctl ends only when it fails: once, it is started again from the
    // last entry delivered.
    if (!read_entry(*state)) {
        stop(*state);
        if (!follow(*state) || !read_entry(*state)) return false;
    }
    if (std::optional<std::string_view> cursor = value(*state, "__CURSOR")) state->cursor.assign(*cursor);
    fields.message = value(*state, "MESSAGE");
    fields.identifier = value(*state, "SYSLOG_IDENTIFIER");
    fields.syslog_pid = value(*state, "SYSLOG_PID");
    fields.pid = value(*state, "_PID");
    fields.comm = value(*state, "_COMM");
    fields.facility = value(*state, "SYSLOG_FACILITY");
    fields.priority = value(*state, "PRIORITY");
    fields.transport = value(*state, "_TRANSPORT");
    return true;
}

void close(Reader &reader) {
    auto *state = static_cast<State *>(reader.state);
    if (state == nullptr) return;
    stop(*state);
    delete state;
    reader.state = nullptr;
}

}  // namespace orv::journal
