// The system journal as a log source: where systemd-journald runs, it holds
// every log message of the node, kernel messages included, and hands a
// reader each new entry in order. The journal is read with sd-journal of
// libsystemd, loaded when first needed, so that the library still loads on
// a node without it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// An open journal positioned after its last entry. Trivial, so it can be
// module state of a JNI library without a static destructor.
struct Reader {
    void *journal = nullptr;
};

// Opens the local journal (under the installation root, the journal files
// there) positioned at its tail, so that the first read answers the first
// entry written after the open. On failure answers false with the reason
// in why.
bool open(Reader &reader, std::string *why);

// Blocks until the next entry and fills fields from it (valid until the next
// call). Waits on the journal's own notification descriptor, retrying on a
// signal and when the journal's files change (rotation, vacuuming, a
// restart of journald). Answers false when the journal cannot be read.
bool next(Reader &reader, Fields &fields);

void close(Reader &reader);

}  // namespace orv::journal
