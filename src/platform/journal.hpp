// The system journal as a log source: where systemd-journald runs, it holds
// every log message of the node, kernel messages included, and hands a
// reader each new entry in order.
//
// The journal is read by journalctl (sd-journal's own client) in its export
// form, through a pipe. sd-journal maps the journal files into the reader's
// memory, and journald shortens a file when it archives it: a reader that
// touches the lost part receives SIGBUS, which journalctl catches and
// handles, but which would kill the JVM (its signal handlers cannot be
// chained from a library loaded later).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::journal {

// True when systemd-journald runs for the installation root: its runtime
// directory holds its socket.
bool running();

// The fields of one entry that make a log message (values without the
// "NAME=" prefix); an absent field is empty.
struct Fields {
    std::optional<std::string_view> message, identifier, syslog_pid, pid, comm, facility, priority, transport;
};

// The priority word of an entry: SYSLOG_FACILITY times 8 plus PRIORITY,
// facility 0 for kernel entries. A field that is absent or not a valid
// number takes its part from last, the word of the last entry; an entry
// with neither keeps last as it is.
int priority_word(const Fields &fields, int last);

// The text of an entry as a traditional syslog shows it after the host
// name: "IDENTIFIER[PID]: MESSAGE", "IDENTIFIER: MESSAGE" without a PID, or
// MESSAGE alone without an identifier (the identifier is SYSLOG_IDENTIFIER
// or else the command name, the PID SYSLOG_PID or else the sender's). Cut
// at its first NUL byte and at kTextMax bytes, as a datagram's text is.
std::string text(const Fields &fields);

// The export form of journalctl: each entry is lines "NAME=value", or, for
// a value that is not plain text, a line "NAME", the value's length as 64
// bits little endian, its bytes and a newline; an empty line ends the entry.
class ExportParser {
public:
    enum class Result { entry, more, bad };
    // An entry's names and values, in its order; they point into the bytes
    // fed, and hold until the next feed.
    using Entry = std::vector<std::pair<std::string_view, std::string_view>>;

    void feed(std::string_view bytes);
    // The next whole entry, more when the bytes fed so far end inside one,
    // bad when they are not the export form.
    Result next(Entry &entry);
    // The first value of name in entry.
    static std::optional<std::string_view> value(const Entry &entry, std::string_view name);

private:
    std::string buffer_;
    std::size_t pos_ = 0;
};

// An open journal positioned after its last entry. Trivial, so it can be
// module state of a JNI library without a static destructor.
struct Reader {
    void *state = nullptr;
};

// Opens the local journal (under the installation root, the journal files
// there) positioned at its tail, so that the first read answers the first
// entry written after the open: the cursor of the last entry is read first,
// then journalctl follows after it. On failure answers false with the
// reason in why.
bool open(Reader &reader, std::string *why);

// Blocks until the next entry and fills fields from it (valid until the next
// call), retrying when a signal interrupts the wait. journalctl goes on
// across rotation, vacuuming and a restart of journald; should it end, it is
// started once more after the last entry delivered. Answers false when the
// journal cannot be read.
bool next(Reader &reader, Fields &fields);

void close(Reader &reader);

}  // namespace orv::journal
