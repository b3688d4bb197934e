/*
 * Bytes from a stdio stream go one at a time into the LineSplitter, and next() copies out a line
 * once the splitter reports one.
 */
#include "platform/line_reader.hpp"

namespace orv {

LineReader::LineReader(const std::string &path, std::size_t max, LongLine policy)
    : file_(std::fopen(path.c_str(), "re")), owned_(true), splitter_(max, policy) {}

LineReader::LineReader(std::FILE *stream, std::size_t max, LongLine policy)
    : file_(stream), owned_(false), splitter_(max, policy) {}

LineReader::~LineReader() {
    if (owned_ && file_ != nullptr) std::fclose(file_);
}

bool LineReader::next(std::string &line) {
    if (file_ == nullptr) return false;
    // An int keeps byte 0xFF distinct from EOF.
    int c;
    while ((c = getc_unlocked(file_)) != EOF) {
        if (splitter_.put(static_cast<char>(c))) {
            line = splitter_.line();
            return true;
        }
    }
    // EOF also follows a read error, so error() is tested before finish() may yield the remainder.
    if (error() || !splitter_.finish()) return false;
    line = splitter_.line();
    return true;
}

}  // namespace orv
