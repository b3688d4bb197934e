// The installation root: where every fixed absolute path of the library is
// found. Tests and the demo point ORVADM_ROOT at a directory that holds a
// whole simulated cluster; on a real node it is unset.
#pragma once

#include <string>
#include <string_view>

namespace orv {

// The environment variable naming the installation root.
inline constexpr const char *kRootVariable = "ORVADM_ROOT";

// Resolves a fixed absolute path: the value of ORVADM_ROOT with the path
// appended when the variable is set and not empty, the path itself
// otherwise. "/dev/null" is never rerooted.
std::string rooted(std::string_view fixed_path);

}  // namespace orv
