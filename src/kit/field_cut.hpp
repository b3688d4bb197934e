// Selecting fields of each line of a byte stream, as `cut -d DELIM -f LIST`
// does, without any I/O: the command runner puts it between a command's
// output and the line splitter, so that a status command is read as the
// pipe through cut gave it, without the shell and the cut process.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

// The fields to keep: 1-based numbers and the delimiter that separates them.
struct Fields {
    char delimiter;
    std::vector<unsigned> numbers;

    bool selects(unsigned field) const;
};

// Turns the bytes of lines into the bytes cut writes for them: the selected
// fields of each line, in field order, joined by the delimiter (an empty
// selected field still has its place, a field the line lacks has none); a
// line without any delimiter whole, as cut prints it without -s; every
// output line ends with a newline, the last one too (cut adds it).
//
// Only the text before a line's first delimiter is held (it is printed when
// the line has no delimiter, else dropped unless field 1 is selected), and
// only its first `keep` bytes: a reader that takes at most keep - 1 bytes of
// a line sees exactly what it would see of cut's output.
class FieldCut {
public:
    using Sink = std::function<void(std::string_view bytes)>;

    FieldCut(Fields fields, std::size_t keep)
        : fields_(std::move(fields)), keep_(keep), stops_{'\n', fields_.delimiter} {}

    // Takes the next bytes and hands on the output they complete.
    void feed(std::string_view bytes, const Sink &out);
    // At the end of the stream: ends a last line that lacks its newline.
    void finish(const Sink &out);

private:
    // A delimiter: the next field begins.
    void next_field(const Sink &out);
    void end_line(const Sink &out);

    Fields fields_;
    std::size_t keep_;
    std::string stops_;       // the bytes that end a run of a field: newline, delimiter
    unsigned field_ = 1;      // the field the next byte belongs to
    bool delimited_ = false;  // the line has had a delimiter
    bool printed_ = false;    // a selected field of the line has been started
    bool open_ = false;       // bytes of an unfinished line were taken
    std::string first_;       // the start of field 1, until the first delimiter
};

}  // namespace orv
