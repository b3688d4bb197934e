/*
 * Sends printf-style messages to the stream held in an atomic, read once per call: the plain
 * streams are written directly, while the timed one is formatted into a string first, so that
 * times can be inserted at line starts.
 */
#include "platform/message.hpp"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace orv {

namespace {

std::atomic<MessageStream> current{MessageStream::standard_output};

// For the timed stream: whether the next character begins a line, and one
// writer at a time so that a time never lands inside another thread's line.
std::mutex timed_lock;
bool at_line_start = true;

std::string utc_now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    char buf[32];
    if (gmtime_r(&t, &tm) == nullptr || std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ  ", &tm) == 0) return {};
    return buf;
}

// The line state outlives the call: "a\nb" followed by "c\n" puts a time before a and b, but not
// before c.
void write_timed(const std::string &text) {
    std::lock_guard<std::mutex> hold(timed_lock);
    std::string out;
    std::string time;
    for (char c : text) {
        if (at_line_start) {
            // Lines of one call share the time first obtained.
            if (time.empty()) time = utc_now();
            out += time;
        }
        out += c;
        at_line_start = c == '\n';
    }
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

void set_message_stream(MessageStream stream) { current.store(stream); }

void message(const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    switch (current.load()) {
    case MessageStream::standard_output:
        std::vprintf(format, args);
        std::fflush(stdout);
        break;
    case MessageStream::standard_error:
        std::vfprintf(stderr, format, args);
        std::fflush(stderr);
        break;
    case MessageStream::standard_error_timed: {
        // The measuring pass uses up args, so the second pass needs its own copy.
        std::va_list again;
        va_copy(again, args);
        int n = std::vsnprintf(nullptr, 0, format, args);
        if (n > 0) {
            // vsnprintf also writes a terminating null: for "abc", n is 3 and the buffer 4, then
            // cut back to 3.
            std::string text(static_cast<std::size_t>(n) + 1, '\0');
            std::vsnprintf(text.data(), text.size(), format, again);
            text.resize(static_cast<std::size_t>(n));
            write_timed(text);
        }
        va_end(again);
        break;
    }
    }
    va_end(args);
}

}  // namespace orv
