// Messages to the host process's standard output. The library reports its
// failures there, one line at a time; each line is flushed so that it is not
// held back behind the Java side's own output.
#pragma once

namespace orv {

void message(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace orv
