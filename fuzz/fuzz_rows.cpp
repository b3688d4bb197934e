// Fuzz target of the row and name splitters of the data-service layer:
// get_row_field over every field of a row, get_names on a full name, and
// set_resources and set_prop on what they give. Besides what the sanitizers
// catch, it checks their promises: the fields joined by the separator give
// the row back, a field exists exactly up to the last piece, the three parts
// of a full name joined by dots give the name back, and a resource list
// names each triple by its parts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/rows.hpp"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "splitter promise broken: %s\n", what);
        std::abort();
    }
}

void fields_of(const std::string &row) {
    std::vector<std::string> fields;
    bool ended = false;
    const std::size_t pieces = static_cast<std::size_t>(std::count(row.begin(), row.end(), ':')) + 1;
    for (int i = 0; i < static_cast<int>(pieces) + 3; ++i) {
        char *f = reinterpret_cast<char *>(1);
        int got = get_row_field(row.c_str(), i, ":", &f);
        if (static_cast<std::size_t>(i) < pieces) {
            check(got == 1, "every piece is a field");
            if (f == nullptr) {
                check(static_cast<std::size_t>(i) == pieces - 1, "only the last piece is null");
                fields.push_back("");
            } else {
                fields.push_back(f);
                std::free(f);
            }
        } else {
            if (got == 1) {
                check(f == nullptr, "a field beyond the pieces is null");
            } else {
                check(f == reinterpret_cast<char *>(1), "a missing field is left alone");
            }
            ended = true;
        }
    }
    check(ended, "the fields end");
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) joined += (i ? ":" : "") + fields[i];
    check(joined == row, "the fields give the row back");
}

void names_of(const std::string &full) {
    char *a = nullptr, *b = nullptr, *c = nullptr;
    if (!get_names(full.c_str(), &a, &b, &c)) {
        check(a == nullptr && b == nullptr && c == nullptr, "nothing is left after a failure");
        return;
    }
    check(*a && *b && *c, "no part is empty");
    check(!std::strchr(a, '.') && !std::strchr(b, '.'), "the first two parts hold no dot");
    check(std::string(a) + "." + b + "." + c == full, "the parts give the name back");
    // The triple names the same resource again, unless it is too long.
    full_name_t t{a, b, c};
    full_name_t *names[] = {&t, nullptr};
    orvadm_rsrc_t **list = nullptr;
    check(set_resources(names, ORVADM_TYPE_DS_INSTANCE, &list) == 1, "a list is made");
    if (full.size() <= ORVADM_FULL_NAME_MAX) {
        check(list && list[0] && !list[1], "one record");
        check(full == list[0]->name && std::strcmp(list[0]->label, c) == 0, "named by its parts");
    } else {
        check(list == nullptr, "an overlong name is not reported");
    }
    orvadm_free_rsrcs(&list);
    std::free(a), std::free(b), std::free(c);
}

void prop_of(const std::string &value) {
    for (const char *name : {"Has monitor", "User name/password", "Name"}) {
        orvadm_prop_t tmpl{0, const_cast<char *>(name), const_cast<char *>(name), const_cast<char *>("")};
        orvadm_prop_t rec{};
        set_prop(&tmpl, value.c_str(), &rec);
        check(rec.value != nullptr, "a value is set");
        if (std::strcmp(name, "User name/password") == 0) check(!std::strchr(rec.value, '/'), "no password");
        std::free(rec.name), std::free(rec.description), std::free(rec.value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The input as C strings, as rows and names reach the layer.
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));
    fields_of(text);
    names_of(text);
    prop_of(text);
    return 0;
}
