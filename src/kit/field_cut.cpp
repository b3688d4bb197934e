#include "kit/field_cut.hpp"

#include <algorithm>

namespace orv {

bool Fields::selects(unsigned field) const { return std::find(numbers.begin(), numbers.end(), field) != numbers.end(); }

void FieldCut::feed(std::string_view bytes, const Sink &out) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        open_ = true;
        if (!delimited_) {
            // Field 1: held until the line shows whether it has a delimiter.
            std::size_t stop = bytes.find_first_of(stops_, i);
            std::size_t end = stop == std::string_view::npos ? n : stop;
            std::size_t room = keep_ > first_.size() ? keep_ - first_.size() : 0;
            first_.append(bytes.substr(i, std::min(room, end - i)));
            i = end;
            if (i == n) break;
            if (bytes[i] == '\n') {
                end_line(out);
                ++i;
                continue;
            }
            // The first delimiter.
            delimited_ = true;
            if (fields_.selects(1)) {
                out(first_);
                printed_ = true;
            }
            first_.clear();
            next_field(out);
            ++i;
            continue;
        }
        char c = bytes[i];
        if (c == '\n') {
            end_line(out);
            ++i;
            continue;
        }
        if (c == fields_.delimiter) {
            next_field(out);
            ++i;
            continue;
        }
        // A run of the field's bytes up to the next delimiter or newline.
        std::size_t stop = bytes.find_first_of(stops_, i);
        std::size_t end = stop == std::string_view::npos ? n : stop;
        if (fields_.selects(field_)) out(bytes.substr(i, end - i));
        i = end;
    }
}

void FieldCut::next_field(const Sink &out) {
    ++field_;
    if (!fields_.selects(field_)) return;
    // Selected fields are joined by the delimiter; an empty one keeps its place.
    if (printed_) out(std::string_view(&fields_.delimiter, 1));
    printed_ = true;
}

void FieldCut::end_line(const Sink &out) {
    if (!delimited_) out(first_);
    out("\n");
    first_.clear();
    field_ = 1;
    delimited_ = false;
    printed_ = false;
    open_ = false;
}

void FieldCut::finish(const Sink &out) {
    if (open_) end_line(out);
}

}  // namespace orv
