// Fuzz target of the reader of journalctl's export form, whose values any
// local user sets by logging. The stream parser is checked against a plain
// whole-buffer reading of the same bytes: fed in pieces of any size (the
// first input byte chooses them), it answers the same entries with each
// value cut to its first kValueKeep bytes, then the same end (more or bad);
// and a stream once bad stays bad.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/journal.hpp"

namespace {

using orv::journal::ExportParser;

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "promise broken: %s\n", what);
        std::abort();
    }
}

// The export form read from the whole buffer at once: entries with whole
// values, and how the bytes end.
ExportParser::Result reference(std::string_view in, std::vector<ExportParser::Entry> &entries) {
    constexpr std::size_t kNameMax = 256;
    constexpr std::uint64_t kValueMax = std::uint64_t(1) << 30;
    ExportParser::Entry entry;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = in.find_first_of("=\n", at);
        std::size_t name_size = (end == std::string_view::npos ? in.size() : end) - at;
        if (name_size > kNameMax) return ExportParser::Result::bad;
        if (end == std::string_view::npos) return ExportParser::Result::more;
        std::string name(in.substr(at, name_size));
        if (in[end] == '=') {
            std::size_t nl = in.find('\n', end + 1);
            if (nl == std::string_view::npos) return ExportParser::Result::more;
            entry.emplace_back(name, std::string(in.substr(end + 1, nl - end - 1)));
            at = nl + 1;
        } else if (!name.empty()) {
            std::size_t size_at = end + 1;
            if (in.size() < size_at + 8) return ExportParser::Result::more;
            std::uint64_t size = 0;
            for (int i = 7; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(in[size_at + i]);
            if (size > kValueMax) return ExportParser::Result::bad;
            std::size_t data_at = size_at + 8;
            if (in.size() < data_at + size + 1) return ExportParser::Result::more;
            if (in[data_at + size] != '\n') return ExportParser::Result::bad;
            entry.emplace_back(name, std::string(in.substr(data_at, size)));
            at = data_at + size + 1;
        } else {
            at = end + 1;
            if (!entry.empty()) entries.push_back(std::move(entry));
            entry.clear();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t step = data[0] % 17 + 1;
    std::string_view stream(reinterpret_cast<const char *>(data) + 1, size - 1);

    std::vector<ExportParser::Entry> expected;
    ExportParser::Result expected_end = reference(stream, expected);
    for (ExportParser::Entry &e : expected)
        for (auto &[name, value] : e)
            if (value.size() > ExportParser::kValueKeep) value.resize(ExportParser::kValueKeep);

    ExportParser parser;
    std::vector<ExportParser::Entry> got;
    ExportParser::Entry entry;
    ExportParser::Result r = ExportParser::Result::more;
    for (std::size_t at = 0; at < stream.size() && r != ExportParser::Result::bad; at += step) {
        parser.feed(stream.substr(at, step));
        while ((r = parser.next(entry)) == ExportParser::Result::entry) {
            for (const auto &[name, value] : entry) check(value.size() <= ExportParser::kValueKeep, "a value is cut");
            got.push_back(entry);
        }
    }
    check(r == expected_end, "the stream ends as a whole reading ends");
    check(got == expected, "the entries of a whole reading, values cut");
    if (r == ExportParser::Result::bad) {
        parser.feed("MESSAGE=x\n\n");
        check(parser.next(entry) == ExportParser::Result::bad, "bad stays bad");
    }
    return 0;
}
