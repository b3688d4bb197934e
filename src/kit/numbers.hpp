// Numbers in configuration values and status output, read the way atoi
// reads them but never overflowing.
#pragma once

#include <string_view>

namespace orv {

// Leading white space, an optional sign, then the decimal digits; anything
// after them is ignored and no digits give 0. A value beyond int is clamped
// to INT_MAX or INT_MIN instead of being undefined as in atoi.
int atoi_clamped(std::string_view text);

}  // namespace orv
