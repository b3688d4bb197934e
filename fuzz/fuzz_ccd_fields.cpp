// Fuzz target of the configuration database's row splitting: get_ccd_field
// over every field number of a row, and get_gui_readable_list. Rows come
// from ccd.database, which the cluster framework writes. Besides what the
// sanitizers catch, it checks their promises: a field exists exactly up to
// the last colon plus one, field n is the text after the (n-1)-th colon up
// to the next, a field number of 1 or less is field 1, and the readable
// list is the list with one blank after every comma; neither changes its
// input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvadm/config.h"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "promise broken: %s\n", what);
        std::abort();
    }
}

// A field as an owned string, or nothing.
bool take(char *field, std::string &out) {
    if (field == nullptr) return false;
    out = field;
    std::free(field);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The functions take C strings: the row ends at the first NUL.
    std::string input(reinterpret_cast<const char *>(data), size);
    const std::string row(input.c_str());
    const std::string copy = row;

    std::string first;
    check(take(get_ccd_field(row.c_str(), 1), first), "field 1 always exists");
    for (int n : {0, -1, -2147483647 - 1}) {
        std::string low;
        check(take(get_ccd_field(row.c_str(), n), low) && low == first, "a field number of 1 or less is field 1");
    }

    // The fields as a plain split gives them.
    std::vector<std::string> fields(1);
    for (char c : row) {
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    check(first == fields[0], "field 1 is the text before the first colon");
    const int last = static_cast<int>(fields.size());
    // Every field of a short row; the first, last and past-the-end ones of a long one.
    for (int n = 2; n <= last + 1; ++n) {
        if (last > 64 && n > 4 && n < last - 2) continue;
        std::string field;
        bool exists = take(get_ccd_field(row.c_str(), n), field);
        check(exists == (n <= last), "a field exists up to the last colon plus one");
        if (exists) check(field == fields[n - 1], "field n is the text after the (n-1)-th colon");
    }
    std::string far;
    check(!take(get_ccd_field(row.c_str(), 2147483647), far), "no field far past the row");

    char *readable = get_gui_readable_list(row.c_str());
    check(readable != nullptr, "a readable list is made");
    std::string want;
    for (char c : row) {
        want += c;
        if (c == ',') want += ' ';
    }
    check(want == readable, "one blank after every comma, nothing else changed");
    std::free(readable);

    check(row == copy, "the row is not changed");
    return 0;
}
