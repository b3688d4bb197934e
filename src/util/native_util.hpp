// The default child-type rule for C++ code; orvadm_get_child_types of
// orvadm/records.h wraps it.
#pragma once

#include <span>

namespace orv {

// The child types of a resource of type type under the default child-type
// provider: a data service has its instances, every other type none.
std::span<const int> default_child_types(int type);

}  // namespace orv
