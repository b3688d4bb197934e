#include "platform/journal.hpp"

#include <dlfcn.h>
#include <sys/stat.h>
#include <systemd/sd-journal.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/log_device.hpp"
#include "platform/root.hpp"
#include "util/paths.hpp"

namespace orv::journal {

namespace {

// The functions of sd-journal this reader uses, looked up once in
// libsystemd. The declarations of its public header give their types.
struct Api {
    decltype(&sd_journal_open) open_local;
    decltype(&sd_journal_open_directory) open_directory;
    decltype(&sd_journal_close) close;
    decltype(&sd_journal_set_data_threshold) set_data_threshold;
    decltype(&sd_journal_seek_tail) seek_tail;
    decltype(&sd_journal_previous) previous;
    decltype(&sd_journal_next) next;
    decltype(&sd_journal_wait) wait;
    decltype(&sd_journal_get_data) get_data;
    std::string error;  // why the library could not be loaded; empty when it was
};

template <typename F>
bool find(void *library, const char *name, F &f, std::string &error) {
    f = reinterpret_cast<F>(::dlsym(library, name));
    if (f == nullptr && error.empty()) error = std::string(name) + " missing from " + paths::kLibsystemd;
    return f != nullptr;
}

const Api &api() {
    static const Api loaded = [] {
        Api a{};
        void *library = ::dlopen(paths::kLibsystemd, RTLD_NOW | RTLD_LOCAL);  // kept for the process's life
        if (library == nullptr) {
            const char *e = ::dlerror();
            a.error = e != nullptr ? e : paths::kLibsystemd;
            return a;
        }
        find(library, "sd_journal_open", a.open_local, a.error);
        find(library, "sd_journal_open_directory", a.open_directory, a.error);
        find(library, "sd_journal_close", a.close, a.error);
        find(library, "sd_journal_set_data_threshold", a.set_data_threshold, a.error);
        find(library, "sd_journal_seek_tail", a.seek_tail, a.error);
        find(library, "sd_journal_previous", a.previous, a.error);
        find(library, "sd_journal_next", a.next, a.error);
        find(library, "sd_journal_wait", a.wait, a.error);
        find(library, "sd_journal_get_data", a.get_data, a.error);
        return a;
    }();
    return loaded;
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

// The value of a field of the current entry, without its "NAME=" prefix.
std::optional<std::string_view> field(sd_journal *j, const char *name) {
    const void *data;
    std::size_t length;
    if (api().get_data(j, name, &data, &length) < 0) return std::nullopt;
    std::size_t prefix = std::strlen(name) + 1;
    if (length < prefix) return std::nullopt;
    return std::string_view(static_cast<const char *>(data) + prefix, length - prefix);
}

// Only the start of a long message is ever used: larger fields need not be
// decompressed whole.
constexpr std::size_t kDataThreshold = 2 * logdev::kTextMax;

}  // namespace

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
    const Api &a = api();
    if (!a.error.empty()) {
        *why = a.error;
        return false;
    }
    sd_journal *j = nullptr;
    std::string root = orv::rooted("/");
    int rc = root == "/" ? a.open_local(&j, SD_JOURNAL_LOCAL_ONLY)
                         : a.open_directory(&j, root.c_str(), SD_JOURNAL_OS_ROOT);
    if (rc < 0) {
        *why = std::strerror(-rc);
        return false;
    }
    a.set_data_threshold(j, kDataThreshold);
    // At the last entry, so that the next one read is the first new one.
    if ((rc = a.seek_tail(j)) < 0 || (rc = a.previous(j)) < 0) {
        a.close(j);
        *why = std::strerror(-rc);
        return false;
    }
    reader.journal = j;
    return true;
}

bool next(Reader &reader, Fields &fields) {
    sd_journal *j = static_cast<sd_journal *>(reader.journal);
    if (j == nullptr) return false;
    const Api &a = api();
    for (;;) {
        int rc = a.next(j);
        if (rc > 0) break;
        if (rc == 0) rc = a.wait(j, UINT64_MAX);  // new entries, changed files, or a signal
        if (rc < 0 && rc != -EINTR) return false;
    }
    fields.message = field(j, "MESSAGE");
    fields.identifier = field(j, "SYSLOG_IDENTIFIER");
    fields.syslog_pid = field(j, "SYSLOG_PID");
    fields.pid = field(j, "_PID");
    fields.comm = field(j, "_COMM");
    fields.facility = field(j, "SYSLOG_FACILITY");
    fields.priority = field(j, "PRIORITY");
    fields.transport = field(j, "_TRANSPORT");
    return true;
}

void close(Reader &reader) {
    if (reader.journal != nullptr) api().close(static_cast<sd_journal *>(reader.journal));
    reader.journal = nullptr;
}

}  // namespace orv::journal
