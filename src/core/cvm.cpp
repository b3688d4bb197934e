// The cluster volume manager's core: its per-node access resources.
#include "core/cvm.hpp"

#include <optional>
#include <vector>

#include "core/provider.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"

namespace orv::cvm {

std::optional<std::vector<Rsrc>> children() {
    Cdb cdb = Cdb::cluster();
    if (!cdb) return std::nullopt;
    std::optional<int> count = provider::cmm_nodes(cdb);
    if (!count || *count <= 0) return std::nullopt;
    return provider::per_node_children(cdb, *count, ORVADM_TYPE_CVM_ACCESS, kName);
}

}  // namespace orv::cvm
