// The two readings of a hadsconf file, over an open reader, so that they can
// be driven from any stream (the fuzz target reads them from memory).
#pragma once

#include "ds/dsutil.hpp"

namespace orv::ds {

// Collects the instances of the file, all of them or those on the logical
// host lh, under the type name, until the file ends or the collector is
// full. False when memory runs out.
bool scan_instances(LineReader &in, const char *type, const char *lh, NameTriples &out);

// Fills the count zero-filled records of props from the block of instance
// inst: NAME first, then the block's settings in file order. Returns the
// number of records filled.
int scan_properties(LineReader &in, const orvadm_prop_t *table, int count, const char *inst, orvadm_prop_t **props);

}  // namespace orv::ds
