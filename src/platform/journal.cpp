#include "platform/journal.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/log_device.hpp"
#include "platform/paths.hpp"
#include "platform/remote_limit.hpp"
#include "platform/root.hpp"
#include "platform/spawn.hpp"
#include "platform/wake.hpp"

namespace orv::journal {

namespace {

// The fields journalctl is asked for: those of a log message, and the
// cursor it always adds.
constexpr const char *kFields = "MESSAGE,SYSLOG_IDENTIFIER,SYSLOG_PID,_PID,_COMM,SYSLOG_FACILITY,PRIORITY,_TRANSPORT";

// The library's own reader: its file name, beside the library.
constexpr const char *kReaderName = "orvadm-journal-reader";

// A running reader and the entries it has written but not yet read.
struct State {
    pid_t pid = -1;
    int fd = -1;
    bool framed = false;  // the library's own reader, not journalctl
    // journalctl was started at the cursor (--cursor): its first entry is the
    // cursor's own, to be passed over, when that entry is still there.
    bool at_cursor = false;
    ExportParser parser;
    FrameParser frames;
    std::string cursor;  // of the last entry delivered
    ExportParser::Entry entry;
};

// The library's own reader beside the library, when it is installed.
std::optional<std::string> own_reader() {
    Dl_info info;
    if (::dladdr(reinterpret_cast<void *>(&own_reader), &info) == 0 || info.dli_fname == nullptr) return std::nullopt;
    std::string path(info.dli_fname);
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    path.resize(slash + 1);
    path += kReaderName;
    if (::access(path.c_str(), X_OK) != 0) return std::nullopt;
    return path;
}

// Starts program (journalctl, or the own reader in framed form) with args,
// its standard output a pipe; false when it cannot be started.
bool spawn(State &state, const std::string &program, bool framed, const std::vector<std::string> &args) {
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return false;
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    SpawnOptions options;
    options.path = program.c_str();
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
    state.framed = framed;
    state.parser = ExportParser{};
    state.frames = FrameParser{};
    return true;
}

bool spawn(State &state, const std::vector<std::string> &args) { return spawn(state, paths::kJournalctl, false, args); }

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
// output, or woken when wake is raised first. With a deadline (and no wake),
// also failed when the whole entry has not come by then.
Next read_entry(State &state, int wake, const remote::Deadline *deadline = nullptr) {
    for (;;) {
        ExportParser::Result r = state.framed ? state.frames.next(state.entry) : state.parser.next(state.entry);
        if (r == ExportParser::Result::entry) return Next::entry;
        if (r == ExportParser::Result::bad) return Next::failed;
        if (deadline != nullptr) {
            if (!remote::wait_readable(state.fd, *deadline)) return Next::failed;
        } else if (Ready ready = wait_readable(state.fd, wake); ready != Ready::data) {
            return ready == Ready::woken ? Next::woken : Next::failed;
        }
        char chunk[65536];
        ssize_t n = ::read(state.fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return Next::failed;
        std::string_view bytes(chunk, static_cast<std::size_t>(n));
        if (state.framed)
            state.frames.feed(bytes);
        else
            state.parser.feed(bytes);
    }
}

// The own reader's arguments: the installation root, and where it begins.
std::vector<std::string> own_args(std::string from) {
    std::vector<std::string> args;
    std::string root = orv::rooted("/");
    if (root != "/") args.push_back("--root=" + root);
    args.push_back(std::move(from));
    return args;
}

// Reads the own reader's first frame, which says where it stands, within
// kAnswerLimit of its start.
bool positioned(State &state) {
    remote::Deadline deadline(kAnswerLimit);
    return read_entry(state, -1, &deadline) == Next::entry;
}

// Follows the journal after the cursor (from its start when there is none).
bool follow(State &state) {
    if (state.framed) {
        std::optional<std::string> reader = own_reader();
        if (reader &&
            spawn(state, *reader, true, own_args(state.cursor.empty() ? "--head" : "--after-cursor=" + state.cursor))) {
            if (positioned(state)) return true;
            stop(state);
        }
        return false;
    }
    std::vector<std::string> args = base_args();
    args.push_back("--follow");
    args.push_back("--no-tail");  // every entry after the cursor, not the last ten
    // At the cursor, not after it: --after-cursor passes over the first entry
    // after the cursor's place when the cursor's own entry is gone (vacuumed),
    // and that entry would be lost.
    if (!state.cursor.empty()) args.push_back("--cursor=" + state.cursor);
    if (!spawn(state, args)) return false;
    state.at_cursor = !state.cursor.empty();
    return true;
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

// The next entry after the cursor: read_entry, passing over the cursor's own
// entry where journalctl starts with it.
Next read_next(State &state, int wake) {
    for (;;) {
        Next r = read_entry(state, wake);
        if (r != Next::entry || !state.at_cursor) return r;
        state.at_cursor = false;
        if (value(state, "__CURSOR") != std::optional<std::string_view>(state.cursor)) return r;
    }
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

void FrameParser::feed(std::string_view bytes) {
    if (pos_ >= pending_.size()) {
        pending_.assign(bytes);
        pos_ = 0;
    } else {
        if (pos_ > 0) {
            pending_.erase(0, pos_);
            pos_ = 0;
        }
        pending_.append(bytes);
    }
}

FrameParser::Result FrameParser::next(ExportParser::Entry &entry) {
    static constexpr const char *kNames[] = {"__CURSOR", "MESSAGE",         "SYSLOG_IDENTIFIER", "SYSLOG_PID", "_PID",
                                             "_COMM",    "SYSLOG_FACILITY", "PRIORITY",          "_TRANSPORT"};
    auto u32 = [&](std::size_t at) {
        std::uint32_t n = 0;
        for (std::size_t i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(pending_[at + 3 - i]);
        return n;
    };
    if (bad_) return Result::bad;
    if (pending_.size() - pos_ < 4) return Result::more;
    std::uint32_t size = u32(pos_);
    if (size > kFrameMax) {
        bad_ = true;
        return Result::bad;
    }
    if (pending_.size() - pos_ - 4 < size) return Result::more;
    // The entry's strings are filled again in place, so that a frame costs
    // no allocation once the entry has held fields as long.
    std::size_t at = pos_ + 4, end = at + size, count = 0;
    while (at < end) {
        if (end - at < 5) break;
        unsigned id = static_cast<unsigned char>(pending_[at]);
        std::uint32_t n = u32(at + 1);
        if (id >= std::size(kNames) || n > ExportParser::kValueKeep || end - at - 5 < n) break;
        if (count == entry.size()) entry.emplace_back();
        entry[count].first.assign(kNames[id]);
        entry[count].second.assign(pending_, at + 5, n);
        ++count;
        at += 5 + n;
    }
    entry.resize(count);
    if (at != end) {
        bad_ = true;
        return Result::bad;
    }
    pos_ = end;
    return Result::entry;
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
    // The own reader positions itself at the tail and says so in its first
    // frame, with the cursor of the last entry.
    if (std::optional<std::string> own = own_reader()) {
        if (spawn(*state, *own, true, own_args("--tail"))) {
            if (positioned(*state)) {
                state->cursor = std::string(value(*state, "__CURSOR").value_or(""));
                reader.state = state;
                return true;
            }
            stop(*state);
        }
    }
    // The cursor of the last entry now, so that following starts after it.
    std::vector<std::string> args = base_args();
    args.push_back("--lines=1");
    if (!spawn(*state, args)) {
        *why = std::string("cannot run ") + paths::kJournalctl;
        delete state;
        return false;
    }
    // It writes that entry and ends, all within kAnswerLimit: one that is
    // still running then is killed and reaped.
    remote::Deadline deadline(kAnswerLimit);
    bool any = read_entry(*state, -1, &deadline) == Next::entry;
    if (any) state->cursor = std::string(value(*state, "__CURSOR").value_or(""));
    ::close(state->fd);
    state->fd = -1;
    std::optional<int> status = remote::wait_child(state->pid, deadline);
    if (status)
        state->pid = -1;
    else
        stop(*state);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0 || (any && state->cursor.empty()) ||
        !follow(*state)) {
        *why = status ? std::string(paths::kJournalctl) + " cannot read the journal"
                      : std::string(paths::kJournalctl) + " did not answer within " +
                            std::to_string(kAnswerLimit.count()) + " s";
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
    Next r = read_next(*state, wake);
    if (r == Next::failed) {
        stop(*state);
        if (raised(wake)) return Next::woken;
        if (!follow(*state)) return Next::failed;
        r = read_next(*state, wake);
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
