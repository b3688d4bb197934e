// Reading a text file line by line with a bounded line (LineSplitter): the
// event map, the configuration files of the data services.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "kit/line_splitter.hpp"

namespace orv {

// What a NUL byte in a line does: nothing (kept), or it hides the text from
// it to the end of its line, newline included, as the string functions on a
// fixed buffer would not see that text (hides_rest).
enum class Nul { kept, hides_rest };

class LineReader {
public:
    // Opens the file at path (the caller has resolved it under the
    // installation root); see is_open().
    LineReader(const std::string &path, std::size_t max, LongLine policy, Nul nul = Nul::kept);
    // Reads a stream the caller owns (kept open).
    LineReader(std::FILE *stream, std::size_t max, LongLine policy, Nul nul = Nul::kept);
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;
    ~LineReader();

    bool is_open() const { return file_ != nullptr; }
    // The next line as LineSplitter hands it on (with its newline); false at
    // the end of the file, or when reading failed (the line being read is
    // then not handed on).
    bool next(std::string &line);
    // Reading failed (a directory in the file's place, an I/O error): what
    // was read is not the file's content, and the caller fails.
    bool error() const { return file_ != nullptr && std::ferror(file_) != 0; }

private:
    std::FILE *file_;
    bool owned_;
    Nul nul_;
    LineSplitter splitter_;

    void hand_on(std::string &line) const;
};

}  // namespace orv
