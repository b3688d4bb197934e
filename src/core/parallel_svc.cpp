// The parallel database service's core: its replicas.
#include "core/parallel_svc.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core/net_parse.hpp"
#include "core/provider.hpp"
#include "kit/numbers.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"

namespace orv::parallel_svc {

std::optional<std::vector<Rsrc>> children() {
    Cdb cdb = Cdb::cluster();
    if (!cdb) return std::nullopt;
    std::optional<std::string> mask = cdb.value(keys::kPdbApps);
    if (!mask) return std::nullopt;
    const char *kind = net::pdb_kind(atoi_clamped(*mask));
    if (kind == nullptr) return std::nullopt;
    std::optional<int> count = provider::cmm_nodes(cdb);
    if (!count) return std::nullopt;
    return provider::per_node_children(cdb, *count, ORVADM_TYPE_SRVC_REPLICA, kind);
}

}  // namespace orv::parallel_svc
