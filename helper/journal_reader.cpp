// orvadm-journal-reader: the library's own reader of the system journal,
// installed beside liborvadm.so.1 and started by it (platform/journal) in
// place of journalctl. It reads the journal with sd-journal in a process of
// its own, because sd-journal maps the journal files and a file that
// journald shortens under it raises SIGBUS: this process owns that signal
// (it ends, and the library starts it again after the last entry it
// received), which a library inside the JVM cannot.
//
// Usage: orvadm-journal-reader [--root=DIR] (--tail | --after-cursor=CURSOR | --head)
//
// It writes to standard output one frame per entry: the payload's length as
// 32 bits little endian, then the payload, fields each written as one byte
// of field number, the value's length as 32 bits little endian and the
// value's first bytes (at most kValueKeep of them; sd-journal is asked for
// no more of a compressed value). Field 0 is the entry's cursor. Before the
// first entry it writes a frame with the cursor alone (empty when the
// journal is empty) once it is positioned: --tail after the last entry
// there is, --after-cursor after that entry (or, when the entry is gone, at
// the first one after it), --head at the first entry.
#include <signal.h>
#include <unistd.h>

#include <systemd/sd-journal.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kValueKeep = 1024;
// The fields, numbered from 1 in this order (0 is the cursor).
constexpr const char *kFields[] = {"MESSAGE", "SYSLOG_IDENTIFIER", "SYSLOG_PID", "_PID",
                                   "_COMM",   "SYSLOG_FACILITY",   "PRIORITY",   "_TRANSPORT"};

std::string out;     // frames not yet written
std::string making;  // the frame being made, its storage kept from entry to entry

void put32(std::string &s, std::uint32_t n) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(n >> (8 * i) & 0xff));
}

void put_field(std::string &frame, int id, std::string_view value) {
    if (value.size() > kValueKeep) value = value.substr(0, kValueKeep);
    frame.push_back(static_cast<char>(id));
    put32(frame, static_cast<std::uint32_t>(value.size()));
    frame.append(value);
}

bool flush() {
    std::size_t at = 0;
    while (at < out.size()) {
        ssize_t n = ::write(1, out.data() + at, out.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    out.clear();
    return true;
}

void frame_of(std::string &frame) {
    put32(out, static_cast<std::uint32_t>(frame.size()));
    out.append(frame);
    frame.clear();
}

std::string cursor_of(sd_journal *j) {
    char *c = nullptr;
    if (sd_journal_get_cursor(j, &c) < 0 || c == nullptr) return "";
    std::string s(c);
    std::free(c);
    return s;
}

// The entry's cursor as field 0 of frame, without a copy of its own.
void put_cursor(std::string &frame, sd_journal *j) {
    char *c = nullptr;
    put_field(frame, 0, sd_journal_get_cursor(j, &c) < 0 || c == nullptr ? std::string_view() : std::string_view(c));
    std::free(c);
}

// The current entry as a frame: its fields read in one pass over the entry
// (a lookup by name per field walks the entry each time), the first value
// of each name.
void add_entry(sd_journal *j) {
    put_cursor(making, j);
    bool seen[std::size(kFields)] = {};
    const void *data;
    std::size_t size;
    sd_journal_restart_data(j);
    while (sd_journal_enumerate_data(j, &data, &size) > 0) {
        std::string_view field(static_cast<const char *>(data), size);
        std::size_t eq = field.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view name = field.substr(0, eq);
        for (std::size_t i = 0; i < std::size(kFields); ++i) {
            if (seen[i] || name != kFields[i]) continue;
            seen[i] = true;
            put_field(making, static_cast<int>(i) + 1, field.substr(eq + 1));
            break;
        }
    }
    frame_of(making);
}

void on_sigbus(int) { _exit(3); }

}  // namespace

int main(int argc, char **argv) {
    std::string root, cursor;
    enum { none, tail, after, head } from = none;
    for (int i = 1; i < argc; ++i) {
        std::string_view a(argv[i]);
        if (a.rfind("--root=", 0) == 0) {
            root = a.substr(7);
        } else if (a == "--tail") {
            from = tail;
        } else if (a == "--head") {
            from = head;
        } else if (a.rfind("--after-cursor=", 0) == 0) {
            from = after;
            cursor = a.substr(15);
        } else {
            std::fprintf(stderr, "orvadm-journal-reader: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (from == none) {
        std::fprintf(stderr, "usage: orvadm-journal-reader [--root=DIR] (--tail | --after-cursor=CURSOR | --head)\n");
        return 2;
    }
    struct sigaction sa = {};
    sa.sa_handler = on_sigbus;
    sigaction(SIGBUS, &sa, nullptr);

    sd_journal *j = nullptr;
    int r = root.empty() ? sd_journal_open(&j, SD_JOURNAL_LOCAL_ONLY)
                         : sd_journal_open_directory(&j, root.c_str(), SD_JOURNAL_OS_ROOT);
    if (r < 0) {
        std::fprintf(stderr, "orvadm-journal-reader: cannot open the journal: %s\n", std::strerror(-r));
        return 1;
    }
    sd_journal_set_data_threshold(j, kValueKeep + sizeof "SYSLOG_IDENTIFIER=");

    // Positioned: the first sd_journal_next answers the first entry to send;
    // pending is an entry to send before that.
    bool pending = false;
    std::string ready;
    if (from == tail) {
        r = sd_journal_seek_tail(j);
        if (r >= 0) r = sd_journal_previous(j);
        if (r > 0) ready = cursor_of(j);
        if (r == 0) r = sd_journal_seek_head(j);  // empty: every entry comes after the open
    } else if (from == head) {
        r = sd_journal_seek_head(j);
    } else {
        r = sd_journal_seek_cursor(j, cursor.c_str());
        if (r >= 0) r = sd_journal_next(j);
        if (r > 0) pending = sd_journal_test_cursor(j, cursor.c_str()) <= 0;  // the entry itself is gone
        if (r == 0) r = sd_journal_seek_cursor(j, cursor.c_str());
        ready = cursor;
    }
    if (r < 0) {
        std::fprintf(stderr, "orvadm-journal-reader: cannot position in the journal: %s\n", std::strerror(-r));
        return 1;
    }
    put_field(making, 0, ready);
    frame_of(making);
    if (pending) add_entry(j);
    if (!flush()) return 0;

    for (;;) {
        r = sd_journal_next(j);
        if (r < 0) {
            std::fprintf(stderr, "orvadm-journal-reader: cannot read the journal: %s\n", std::strerror(-r));
            return 1;
        }
        if (r > 0) {
            add_entry(j);
            if (out.size() >= 65536 && !flush()) return 0;
            continue;
        }
        if (!flush()) return 0;
        r = sd_journal_wait(j, static_cast<std::uint64_t>(-1));
        if (r < 0) {
            std::fprintf(stderr, "orvadm-journal-reader: cannot wait for the journal: %s\n", std::strerror(-r));
            return 1;
        }
    }
}
