// The state texts of the data services and the state an instance reports
// given the state of its data service.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/queries.hpp"
#include "orvadm/ds.h"

namespace orv::ds {

// "Up" for code 1, "Down" for code 2, "Unknown" otherwise (get_i18n_state_str).
const char *state_text(int code);
// The state an instance reports given its data service's state code: code
// 6 "Unknown" when ds_code is 6 or there is no text, code 2 "Down" when
// ds_code is 2, else code and text (init_state).
State settle(int ds_code, int code, Part text);
// The state of an NFS status text ("OK", "NOTOK", ignoring case).
State nfs_text_state(std::string_view text);

// The state of a database instance of the data-service type type (ORACLE,
// SYBASE, INFORMIX) on the logical host lh, from the database status command
// (get_dbms_inst_state).
State dbms_state(const char *inst, std::string_view type, const char *lh);
// The state of an instance watched by the process monitor, asked on the node
// that masters lh (get_other_inst_state).
State other_state(const char *inst, const char *lh, const char *ds_name);
// The state of the NFS instance of the logical host lh, from the fault
// monitor's status file on the node that masters it (get_nfs_state).
State nfs_state(const char *lh);
// The HA host address of node id: the whole value of its key, or nothing
// (get_ip_addr).
std::optional<std::string> ha_host(cdb_handle_t *cdb, int id);
// What the NFS state query says when memory for its record runs out.
inline constexpr const char *kNfsOutOfMemory = "dsistate: get_nfs_state(): out of memory.";

}  // namespace orv::ds
