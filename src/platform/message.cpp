/*
 * Passes the arguments as a va_list to vprintf, which adds no newline itself.
 */
#include "platform/message.hpp"

#include <cstdarg>
#include <cstdio>

namespace orv {

void message(const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace orv
