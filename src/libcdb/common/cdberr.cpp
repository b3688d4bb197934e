// Texts of the reader's result codes: constant texts for cdb_sperrno, and
// the line that cdb_perror writes to standard error, translated through the
// "libcdb" message catalog.
#include <libintl.h>

#include <cstdio>

#include "orvadm/cdb.h"

namespace {

constexpr const char *kDomain = "libcdb";
constexpr const char *kUnknown = "unknown error";

// Indexed by result code.
constexpr const char *kTexts[] = {
    "no error",               // CDB_OK
    "no matching key found",  // CDB_NOMATCH
    "malloc failed",          // CDB_NOMEM
    "invalid handle",         // CDB_BADHANDLE
    "recursive references",   // CDB_RECURSIVE
    "dangling reference",     // CDB_DANGLING
    "syntax error",           // CDB_SYNTAX
};
constexpr int kCodes = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
static_assert(kCodes == CDB_SYNTAX + 1, "one text per result code");

// The catalog key of code 0 carries its own newline, so its line is
// followed by an empty one; every other key is the code's text.
constexpr const char *kNoErrorKey = "no error\n";

const char *catalog_key(int code) {
    if (code == CDB_OK) return kNoErrorKey;
    return code > 0 && code < kCodes ? kTexts[code] : kUnknown;
}

}  // namespace

extern "C" {

const char *cdb_sperrno(int code) { return code >= 0 && code < kCodes ? kTexts[code] : kUnknown; }

void cdb_perror(int code, const char *prefix) {
    std::fprintf(stderr, "%s: %s\n", prefix != nullptr ? prefix : "", dgettext(kDomain, catalog_key(code)));
}

}  // extern "C"
