#include "platform/journal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <vector>

#include "platform/log_device.hpp"
#include "platform/root.hpp"
#include "platform/spawn.hpp"
#include "platform/wake.hpp"
#include "util/paths.hpp"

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
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(paths::kJournalctl));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    SpawnOptions options;
    options.path = paths::kJournalctl;
    options.argv = argv.data();
    options.stdout_fd = pipefd[1];
    options.stderr_null = true;
    pid_t pid;
    bool started = orv::spawn(options, pid);
    ::close(pipefd[1]);
    if (!started) {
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

// Reads the next entry into state.entry: entry, or failed at the end of the
// output, or woken when wake is raised first.
Next read_entry(State &state, int wake) {
    for (;;) {
        ExportParser::Result r = state.parser.next(state.entry);
        if (r == ExportParser::Result::entry) return Next::entry;
        if (r == ExportParser::Result::bad) return Next::failed;
        Ready ready = wait_readable(state.fd, wake);
        if (ready != Ready::data) return ready == Ready::woken ? Next::woken : Next::failed;
        char chunk[65536];
        ssize_t n = ::read(state.fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return Next::failed;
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
    if (pos_ >= pending_.size()) {
        pending_.assign(bytes);
        pos_ = 0;
    } else {
        pending_.append(bytes);
    }
}

void ExportParser::keep(std::string_view bytes) {
    if (value_.size() < kValueKeep) value_.append(bytes.substr(0, kValueKeep - value_.size()));
}

void ExportParser::add_field() {
    building_.emplace_back(std::move(name_), std::move(value_));
    name_.clear();
    value_.clear();
    state_ = State::name;
}

ExportParser::Result ExportParser::next(Entry &entry) {
    // A value longer than this is no log message's: the stream is broken.
    constexpr std::uint64_t kValueMax = std::uint64_t(1) << 30;
    // Field names of the journal are at most 64 characters.
    constexpr std::size_t kNameMax = 256;
    if (bad_) return Result::bad;
    while (pos_ < pending_.size()) {
        std::string_view rest = std::string_view(pending_).substr(pos_);
        switch (state_) {
        case State::name: {
            std::size_t end = rest.find_first_of("=\n");
            if (name_.size() + std::min(end, rest.size()) > kNameMax) {
                bad_ = true;
                return Result::bad;
            }
            if (end == std::string_view::npos) {
                name_.append(rest);
                pos_ = pending_.size();
                break;
            }
            name_.append(rest.substr(0, end));
            pos_ += end + 1;
            if (rest[end] == '=') {
                state_ = State::text;
            } else if (!name_.empty()) {
                state_ = State::size;  // a binary value follows
                remaining_ = 0;
                size_bytes_ = 0;
            } else if (!building_.empty()) {
                entry = std::move(building_);
                building_.clear();
                return Result::entry;
            }  // else a blank line between entries
            break;
        }
        case State::text: {
            std::size_t end = rest.find('\n');
            keep(rest.substr(0, end));
            if (end == std::string_view::npos) {
                pos_ = pending_.size();
                break;
            }
            pos_ += end + 1;
            add_field();
            break;
        }
        case State::size:
            remaining_ |= std::uint64_t(static_cast<unsigned char>(rest[0])) << (8 * size_bytes_);
            ++pos_;
            if (++size_bytes_ == 8) {
                if (remaining_ > kValueMax) {
                    bad_ = true;
                    return Result::bad;
                }
                state_ = remaining_ == 0 ? State::binary_end : State::binary;
            }
            break;
        case State::binary: {
            std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, rest.size()));
            keep(rest.substr(0, take));
            pos_ += take;
            remaining_ -= take;
            if (remaining_ == 0) state_ = State::binary_end;
            break;
        }
        case State::binary_end:
            if (rest[0] != '\n') {
                bad_ = true;
                return Result::bad;
            }
            ++pos_;
            add_field();
            break;
        }
    }
    return Result::more;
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
    bool any = read_entry(*state, -1) == Next::entry;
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

Next next(Reader &reader, Fields &fields, int wake) {
    auto *state = static_cast<State *>(reader.state);
    if (state == nullptr) return Next::failed;
    // journalctl ends only when it fails: once, it is started again from the
    // last entry delivered (not when the reader is being replaced).
    Next r = read_entry(*state, wake);
    if (r == Next::failed) {
        stop(*state);
        if (raised(wake)) return Next::woken;
        if (!follow(*state)) return Next::failed;
        r = read_entry(*state, wake);
    }
    if (r != Next::entry) return r;
    if (std::optional<std::string_view> cursor = value(*state, "__CURSOR")) state->cursor.assign(*cursor);
    fields.message = value(*state, "MESSAGE");
    fields.identifier = value(*state, "SYSLOG_IDENTIFIER");
    fields.syslog_pid = value(*state, "SYSLOG_PID");
    fields.pid = value(*state, "_PID");
    fields.comm = value(*state, "_COMM");
    fields.facility = value(*state, "SYSLOG_FACILITY");
    fields.priority = value(*state, "PRIORITY");
    fields.transport = value(*state, "_TRANSPORT");
    return Next::entry;
}

void close(Reader &reader) {
    auto *state = static_cast<State *>(reader.state);
    if (state == nullptr) return;
    stop(*state);
    delete state;
    reader.state = nullptr;
}

}  // namespace orv::journal
