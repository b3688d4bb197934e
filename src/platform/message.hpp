// Messages of the library, one line at a time. By default they go to the
// host process's standard output, where the management server expects the
// library's failures; each line is flushed so that it is not held back
// behind the Java side's own output. A host whose standard output is
// machine-readable (the console's JSON, metrics) sends them to standard
// error instead, before the first query.
#pragma once

namespace orv {

enum class MessageStream {
    standard_output,  // the default
    standard_error,
    standard_error_timed,  // each line led by its UTC time, "2026-12-31T23:59:59Z  "
};

void message(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Where the following messages go.
void set_message_stream(MessageStream stream);

}  // namespace orv
