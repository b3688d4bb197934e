// The system journal as a log source: where systemd-journald runs, it holds
// every log message of the node, kernel messages included, and hands a
// reader each new entry in order.
//
// The journal is read in a process of its own, through a pipe: the
// library's own reader over sd-journal (helper/journal_reader.cpp) where it
// is installed beside the library, else journalctl (sd-journal's own
// client) in its export form. sd-journal maps the journal files into the reader's
// memory, and journald shortens a file when it archives it: a reader that
// touches the lost part receives SIGBUS, which journalctl catches and
// handles, but which would kill the JVM (its signal handlers cannot be
// chained from a library loaded later).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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
//
// The parser reads it as a stream and keeps of each value only its first
// kValueKeep bytes, passing over the rest as it arrives: a value of any
// length (journald takes messages of hundreds of megabytes from any local
// user) costs the reader no more memory than a short one.
class ExportParser {
public:
    enum class Result { entry, more, bad };
    // The bytes kept of a value: a log message's text is cut at 1024 bytes,
    // and no other field of an entry that is read is longer.
    static constexpr std::size_t kValueKeep = 1024;
    // An entry's names and values (each its first kValueKeep bytes), in its
    // order.
    using Entry = std::vector<std::pair<std::string, std::string>>;

    // Hands the parser more of the stream; the bytes are copied. Call next
    // until it answers more before feeding again, so that no more than one
    // feed is held.
    void feed(std::string_view bytes);
    // The next whole entry, more when the bytes fed so far end inside one,
    // bad (for good) when they are not the export form.
    Result next(Entry &entry);
    // The first value of name in entry.
    static std::optional<std::string_view> value(const Entry &entry, std::string_view name);

private:
    enum class State { name, text, size, binary, binary_end };
    void keep(std::string_view bytes);
    void add_field();

    std::string pending_;  // fed and not yet parsed, from pos_
    std::size_t pos_ = 0;
    State state_ = State::name;
    bool bad_ = false;
    std::string name_, value_;
    std::uint64_t remaining_ = 0;  // of a binary value, or of its size
    unsigned size_bytes_ = 0;
    Entry building_;
};

// The frames of the library's own journal reader (orvadm-journal-reader,
// installed beside the library): each the payload's length as 32 bits
// little endian, then fields, each a byte of field number, the value's
// length as 32 bits little endian and its bytes. Field 0 is the cursor,
// 1 to 8 MESSAGE, SYSLOG_IDENTIFIER, SYSLOG_PID, _PID, _COMM,
// SYSLOG_FACILITY, PRIORITY and _TRANSPORT. Entries come out as the export
// form's, the cursor named __CURSOR.
class FrameParser {
public:
    using Result = ExportParser::Result;
    // A frame longer than this, or a value longer than kValueKeep, is not
    // the reader's: the stream is broken.
    static constexpr std::size_t kFrameMax = 16384;

    // As ExportParser::feed.
    void feed(std::string_view bytes);
    // The next whole frame's fields, more when the bytes end inside one, bad
    // (for good) when they are no frames.
    Result next(ExportParser::Entry &entry);

private:
    std::string pending_;
    std::size_t pos_ = 0;
    bool bad_ = false;
};

// An open journal positioned after its last entry. Trivial, so it can be
// module state of a JNI library without a static destructor.
struct Reader {
    void *state = nullptr;
};

// How long a reader has to position itself: the own reader to write its
// first frame, journalctl to write the last entry and end (--lines=1). A
// reader that has not done so by then is killed and reaped, and answered as
// one that cannot read the journal.
inline constexpr std::chrono::seconds kAnswerLimit{5};

// Opens the local journal (under the installation root, the journal files
// there) positioned at its tail, so that the first read answers the first
// entry written after the open. The reader is orvadm-journal-reader beside
// the library when it is there and positions itself within kAnswerLimit;
// else journalctl: the cursor of the last entry is read first (within
// kAnswerLimit), then journalctl follows after it. On failure answers false
// with the reason in why.
bool open(Reader &reader, std::string *why);

enum class Next { entry, woken, failed };

// Blocks until the next entry and fills fields from it (valid until the next
// call), retrying when a signal interrupts the wait; answers woken, with no
// entry taken, as soon as wake (see platform/wake) is raised. The reader goes
// on across rotation, vacuuming and a restart of journald; should it end, it
// is started once more after the last entry delivered (the own reader
// positioning itself within kAnswerLimit). Answers failed when the journal
// cannot be read.
Next next(Reader &reader, Fields &fields, int wake = -1);

// Ends the reader process and waits for it; the reader is closed.
void close(Reader &reader);

}  // namespace orv::journal
