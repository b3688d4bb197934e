// The data-service type classifier for C++ code; get_ds_type and
// str_toupper of orvadm/dstype.h wrap it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::ds {

// The canonical type name that occurs (ignoring case) anywhere in name, the
// earliest in the table when several do. The view is of the table's own
// constant, NUL-terminated string.
std::optional<std::string_view> type_of(std::string_view name);

// The upper-case copy of text.
std::string upper(std::string_view text);

}  // namespace orv::ds
