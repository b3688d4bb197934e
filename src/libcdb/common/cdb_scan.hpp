// One pass over the entries of a configuration file, for code that wants
// many keys of a family (every node's host name) without a lookup of its
// own for each.
#pragma once

#include <functional>
#include <string_view>

#include "orvadm/cdb.h"

namespace orv::cdb {

// Calls fn(key, value) for each entry from the top of the file, in file
// order, with the value as written (a reference is not followed). The scan
// ends at the end of the file, at the first line that does not parse (an
// overlong line, a line without a colon: a lookup of any key behind it ends
// there too), or when fn returns false. The reader's position is left as it
// was. CDB_OK when the scan reached the end or fn stopped it, CDB_SYNTAX at
// a line that does not parse, CDB_BADHANDLE for a handle that is not open.
int scan(cdb_handle_t *handle, const std::function<bool(std::string_view key, const char *value)> &fn);

// True when a value is, as a whole, a reference "${key}" that a lookup
// follows.
bool is_reference(const char *value);

}  // namespace orv::cdb
