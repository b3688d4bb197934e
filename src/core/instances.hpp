// The instances and logical hosts of a data service by its canonical type
// name, from the cluster database or from its hadsconf file.
#pragma once

#include <string_view>

#include "core/queries.hpp"

namespace orv::ds {

// The instances of a kind, all of them or those on the logical host lh: the
// database kinds and the internet-server kinds from their rows, the kinds
// with a hadsconf file from it, and NFS. type_hosts lists the logical hosts
// of a type.
ListAnswer<orvadm_rsrc_t> db_instances(std::string_view type, Part lh);
ListAnswer<orvadm_rsrc_t> server_instances(std::string_view type, Part lh);
ListAnswer<orvadm_rsrc_t> conf_instances(std::string_view type, Part lh);
ListAnswer<orvadm_rsrc_t> nfs_instances(Part lh);
ListAnswer<orvadm_rsrc_t> type_hosts(std::string_view type);

}  // namespace orv::ds
