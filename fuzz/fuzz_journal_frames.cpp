// Fuzz target of the reader of orvadm-journal-reader's records, which carry
// values any local user sets by logging. Fed in pieces of any size (the
// first input byte chooses them) it answers what it answers fed at once;
// every value is at most kValueKeep bytes under a known name; a stream once
// bad stays bad.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/journal.hpp"

namespace {

using orv::journal::ExportParser;
using orv::journal::FrameParser;

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "promise broken: %s\n", what);
        std::abort();
    }
}

FrameParser::Result parse(std::string_view stream, std::size_t step, std::vector<ExportParser::Entry> &got) {
    FrameParser parser;
    ExportParser::Entry entry;
    FrameParser::Result r = FrameParser::Result::more;
    for (std::size_t at = 0; at < stream.size() && r != FrameParser::Result::bad; at += step) {
        parser.feed(stream.substr(at, step));
        while ((r = parser.next(entry)) == FrameParser::Result::entry) got.push_back(entry);
    }
    if (r == FrameParser::Result::bad) {
        parser.feed(std::string_view("\0\0\0\0", 4));
        check(parser.next(entry) == FrameParser::Result::bad, "bad stays bad");
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view stream(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::vector<ExportParser::Entry> whole, pieces;
    FrameParser::Result a = parse(stream, stream.size() + 1, whole);
    FrameParser::Result b = parse(stream, data[0] % 13 + 1, pieces);
    check(a == b, "the stream ends as it ends fed at once");
    check(whole == pieces, "the entries it has fed at once");
    for (const ExportParser::Entry &e : whole)
        for (const auto &[name, value] : e) {
            check(value.size() <= ExportParser::kValueKeep, "a value is at most kValueKeep bytes");
            check(!name.empty(), "a value has a name");
        }
    return 0;
}
