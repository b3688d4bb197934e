// The node status queries of orvadm/cnode.h: each a few lines over the
// node status core (core/node_status.hpp).
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/node_status.hpp"
#include "kit/c_entry.hpp"
#include "orvadm/cnode.h"

extern "C" int GetNodeStatus(const char *node_name, int node_id, int *status) {
    return orv::c_entry(0, [&] {
        if (node_name == nullptr || status == nullptr) return 0;
        std::optional<int> membership = orv::cnode::membership(node_name, node_id);
        if (!membership) return 0;
        *status = *membership;
        return 1;
    });
}

extern "C" int GetClusterNodeState(void) {
    return orv::c_entry(0, [] { return orv::cnode::framework_responds() ? 1 : 0; });
}

extern "C" int GetAFGGroups(const char *node_name, char *group_list) {
    return orv::c_entry(0, [&] {
        if (node_name == nullptr || group_list == nullptr) return 0;
        std::optional<std::vector<std::string>> groups = orv::cnode::afg_groups(node_name);
        if (!groups) return 0;
        std::string list(group_list);
        for (const std::string &g : *groups) list += g + ",";
        // A list that does not fit is refused, never cut into wrong names.
        if (list.size() >= ORVADM_AFG_LIST_SIZE) {
            group_list[0] = '\0';
            return 0;
        }
        std::memcpy(group_list, list.c_str(), list.size() + 1);
        return 1;
    });
}
