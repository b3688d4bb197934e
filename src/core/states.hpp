// The state texts of the data services and the state an instance reports
// given the state of its data service.
#pragma once

#include <string_view>

#include "core/queries.hpp"

namespace orv::ds {

// "Up" for code 1, "Down" for code 2, "Unknown" otherwise (get_i18n_state_str).
const char *state_text(int code);
// The state an instance reports given its data service's state code: code
// 6 "Unknown" when ds_code is 6 or there is no text, code 2 "Down" when
// ds_code is 2, else code and text (init_state).
State settle(int ds_code, int code, Part text);
// The state of an NFS status text ("OK", "NOTOK", ignoring case).
State nfs_text_state(std::string_view text);

}  // namespace orv::ds
