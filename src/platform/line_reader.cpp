/*
 * Feeds a stdio stream to the splitter byte by byte until it reports a line, then copies that line
 * out, cut at a NUL if asked.
 */
#include "platform/line_reader.hpp"

namespace orv {

// After a failed open, next() and error() both answer false, as for an empty file; only is_open()
// tells.
LineReader::LineReader(const std::string &path, std::size_t max, LongLine policy, Nul nul)
    : file_(std::fopen(path.c_str(), "re")), owned_(true), nul_(nul), splitter_(max, policy) {}

LineReader::LineReader(std::FILE *stream, std::size_t max, LongLine policy, Nul nul)
    : file_(stream), owned_(false), nul_(nul), splitter_(max, policy) {}

LineReader::~LineReader() {
    if (owned_ && file_ != nullptr) std::fclose(file_);
}

bool LineReader::next(std::string &line) {
    if (file_ == nullptr) return false;
    int c;
    while ((c = getc_unlocked(file_)) != EOF) {
        if (splitter_.put(static_cast<char>(c))) {
            hand_on(line);
            return true;
        }
    }
    // EOF also means a failed read, so error() is asked before an unfinished last line is
    // accepted.
    if (error() || !splitter_.finish()) return false;
    hand_on(line);
    return true;
}

void LineReader::hand_on(std::string &line) const {
    line = splitter_.line();
    if (nul_ == Nul::hides_rest) {
        std::size_t nul = line.find('\0');
        // "ab\0cd\n" becomes "ab", without a newline.
        if (nul != std::string::npos) line.resize(nul);
    }
}

}  // namespace orv
