// The properties of a data-service instance by the kind of its data
// service: the rows of its kind in the configuration database, or its
// kind's hadsconf file.
#pragma once

#include <string_view>

#include "core/queries.hpp"
#include "orvadm/records.h"

namespace orv::ds {

// The properties of a database instance: kind 0 Oracle, 1 Sybase, 2
// Informix; nothing for another kind (get_dbms_prop).
ListAnswer<orvadm_prop_t> dbms_prop(const char *inst, int kind);
// The properties of the instance inst of the data-service type type; NFS
// instances have none (a null list), the parallel database kinds nothing.
ListAnswer<orvadm_prop_t> kind_prop(std::string_view type, const char *inst);

}  // namespace orv::ds
