// The configuration database reader for C++ code: the work of cdbopen,
// cdbclose, cdbmatch, cdbnmatch and cdbread, which wrap these. A value comes back in
// an owner, so a caller neither frees it by hand nor copies it.
//
//     orv::cdb::Found f = orv::cdb::match(handle, "cluster.number.nodes");
//     if (f.code == CDB_OK) use(f.value.get());
#pragma once

#include <string_view>

#include "kit/c_memory.hpp"
#include "libcdb/common/cdb_scan.hpp"
#include "orvadm/cdb.h"

namespace orv::cdb {

// A lookup's result code (CDB_OK ...) and, for CDB_OK, the value found with
// its reference followed.
struct Found {
    int code;
    CStr value;
};

// Opens a configuration file for reading; null (errno set) when it cannot.
cdb_handle_t *open(const char *path);
// Closes a handle from open; null or a closed handle is ignored.
void close(cdb_handle_t *handle);

// The value of the first line of key, searched from the top of the file
// (cdbmatch); the position is then just after that line.
Found match(cdb_handle_t *handle, std::string_view key);
// The value of the next line of key from the position (cdbnmatch).
Found next_match(cdb_handle_t *handle, std::string_view key);

// A read's result code (CDB_OK ...) and, for CDB_OK, the key of the line and
// its value with its reference followed.
struct Line {
    int code;
    CStr key, value;
};
// The next line from the position, whatever its key (cdbread); the position
// is then just after it.
Line read_next(cdb_handle_t *handle);

}  // namespace orv::cdb
