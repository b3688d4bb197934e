// Splitting a byte stream into lines of bounded length, without any I/O:
// the command runner feeds it the output of a command, LineReader the bytes
// of a file. One state machine for every reader of lines, so that a long
// line ends the same way wherever it is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// What becomes of a line that is too long: one whose text (the bytes before
// its newline) and a newline do not fit in the limit, that is one of at
// least `max` bytes of text.
enum class LongLine {
    // Its first `max` bytes are handed on, without a newline, and the rest
    // up to its newline is dropped: the tail is never a line of its own.
    // (A line buffer that is read once and then skipped to the line end.)
    cut,
    // It is passed over whole, so that no piece of it is handed on and no
    // value in it is cut short.
    skip,
};

// Every other line is handed on whole, with its newline (the last one of
// the stream may lack it). A limit of 0 is taken as 1.
class LineSplitter {
public:
    LineSplitter(std::size_t max, LongLine policy) : max_(max == 0 ? 1 : max), policy_(policy) {}

    // Takes the next byte; true when it completes a line, which line() then
    // holds until the next call.
    bool put(char c) {
        if (ready_) {
            line_.clear();
            ready_ = false;
        }
        if (passing_) {
            if (c == '\n') passing_ = false;
            return false;
        }
        line_.push_back(c);
        if (c == '\n') return ready_ = true;
        if (line_.size() < max_) return false;
        passing_ = true;
        if (policy_ == LongLine::cut) return ready_ = true;
        line_.clear();
        return false;
    }

    // At the end of the stream: true when a last line without a newline is
    // left, which line() then holds.
    bool finish() {
        if (ready_) {
            line_.clear();
            ready_ = false;
        }
        passing_ = false;
        if (line_.empty()) return false;
        return ready_ = true;
    }

    // Feeds a piece of the stream, handing each line it completes to on_line
    // (as put() byte by byte would, a run up to a newline at a time).
    template <typename OnLine>
    void feed(std::string_view bytes, OnLine &&on_line) {
        while (!bytes.empty()) {
            if (ready_) {
                line_.clear();
                ready_ = false;
            }
            std::size_t nl = bytes.find('\n');
            bool ends = nl != std::string_view::npos;
            std::size_t text = ends ? nl : bytes.size();
            if (passing_) {
                passing_ = !ends;
            } else if (line_.size() + text >= max_) {
                passing_ = !ends;
                if (policy_ == LongLine::cut) {
                    line_.append(bytes.substr(0, max_ - line_.size()));
                    ready_ = true;
                    on_line(std::string_view(line_));
                } else {
                    line_.clear();
                }
            } else {
                line_.append(bytes.substr(0, ends ? nl + 1 : text));
                if (ends) {
                    ready_ = true;
                    on_line(std::string_view(line_));
                }
            }
            bytes.remove_prefix(ends ? nl + 1 : text);
        }
    }

    const std::string &line() const { return line_; }

private:
    std::size_t max_;
    LongLine policy_;
    std::string line_;
    bool ready_ = false;    // line_ holds a line handed on
    bool passing_ = false;  // inside the rest of a long line
};

}  // namespace orv
