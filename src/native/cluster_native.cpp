// The cluster provider (type 1): the root of the resource tree. Its
// children are the top-level resources found in the cluster configuration
// file, the configuration database and the SCI status command.
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "kit/c_entry.hpp"
#include "core/net_parse.hpp"
#include "orvadm/providers.h"
#include "platform/runner.hpp"
#include "util/answers.hpp"
#include "kit/bits.hpp"
#include "util/cdb_ref.hpp"
#include "util/dstype.hpp"
#include "util/command_lines.hpp"
#include "kit/numbers.hpp"

namespace {

constexpr std::string_view kSwitchSummary = "Switch Serial Number";

// The volume manager in use: CVM, else VxVM, else TKM.
const char *volume_manager(int pdbapps) {
    if (orv::is_bit_set(pdbapps, orv::pdbapps::kCvm)) return "CVM";
    if (orv::is_bit_set(pdbapps, orv::pdbapps::kVxvm)) return "VxVM";
    return "TKM";
}

// True when the SCI agent's plain report mentions the switches. The whole
// output is read before the pipe is closed; a command that cannot be run
// reports none.
bool sci_switches_present() {
    bool found = false;
    orv::run_lines(orv::sci::plain_line(), orv::kDefaultLineMax, [&found](std::string_view line) {
        if (line.find(kSwitchSummary) != std::string_view::npos) found = true;
    });
    return found;
}

// The cluster's children: the volume manager and parallel database
// service, the transports, the logical hosts, the nodes and the data
// services, in that order.
int children_answer(orvadm_rsrc_t ***children) {
    if (children == nullptr) return 0;
    orv::Cdb cdb = orv::Cdb::cluster();
    orv::Cdb ccd = orv::Cdb::ccd();
    if (!cdb || !ccd) return 0;
    orv::RsrcList list;
    // Every child is named and shown by its name: the label stays null.
    auto add = [&list](int type, const std::string &name) { return list.add(type, name.c_str(), nullptr); };

    std::optional<std::string> pdbapps = cdb.value(orv::keys::kPdbApps);
    if (!pdbapps) return 0;
    const int mask = orv::atoi_clamped(*pdbapps);
    if (orv::is_bit_set(mask, orv::pdbapps::kCvm) && !add(ORVADM_TYPE_CVM, "CVM")) return 0;
    if (const char *pdb = orv::net::pdb_kind(mask); pdb != nullptr && !add(ORVADM_TYPE_PARALLEL_SVC, pdb)) return 0;

    std::optional<std::string> if_type = cdb.value(orv::keys::kNetIfType);
    if (!if_type) return 0;
    if (strcasecmp(if_type->c_str(), "SCI") == 0 && cdb.value(orv::keys::kCcmNets) && sci_switches_present()) {
        if (!add(ORVADM_TYPE_TRANSPORT, "0") || !add(ORVADM_TYPE_TRANSPORT, "1")) return 0;
    }

    bool ok = true;
    ccd.each("LOGHOST", [&](std::string_view row) {
        std::optional<std::string> host = orv::ccd_field(row, 1);
        ok = host && add(ORVADM_TYPE_LHOST, *host);
        return ok;
    });
    if (!ok) return 0;

    std::optional<std::string> nodes = cdb.value(orv::keys::kCmmNodes);
    if (!nodes) return 0;
    // A node number without a host name is passed over.
    for (const orv::NodeHost &host : orv::node_hostnames(cdb.get(), orv::atoi_clamped(*nodes))) {
        if (!add(ORVADM_TYPE_CNODE, host.name)) return 0;
    }

    ccd.each("DS_INFO", [&](std::string_view row) {
        std::optional<std::string> name = orv::ccd_field(row, 1);
        if (!name) return ok;
        // A row whose name is no data service is passed over.
        if (std::optional<std::string_view> type = orv::ds::type_of(*name)) ok = add(ORVADM_TYPE_DS, std::string(*type));
        return ok;
    });
    if (!ok) return 0;
    return list.hand_over(children);
}

}  // namespace

extern "C" {

int orvadm_get_cluster_state(int, const char *, orvadm_state_t **state) {
    return orv::make_state(state, ORVADM_STATE_UP, "Up");
}

int orvadm_get_cluster_props(int, const char *, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        if (props == nullptr) return 0;
        orv::Cdb cdb = orv::Cdb::cluster();
        if (!cdb) return 0;
        std::optional<std::string> if_type = cdb.value(orv::keys::kNetIfType);
        // A missing bit mask reads as no bit set: the volume manager is TKM.
        std::optional<std::string> pdbapps = cdb.value(orv::keys::kPdbApps);
        orv::PropList list;
        // The interconnect type stays absent when the key is missing; the
        // bridge then sends the empty string.
        if (!list.add(ORVADM_PROP_NET_IF_TYPE, if_type) ||
            !list.add(ORVADM_PROP_VOLUME_MANAGER, volume_manager(pdbapps ? orv::atoi_clamped(*pdbapps) : 0)))
            return 0;
        return list.hand_over(props);
    });
}

int orvadm_get_cluster_child_types(int, const char *, int *count, int *types) {
    if (count == nullptr || types == nullptr) return 0;
    const int children[] = {ORVADM_TYPE_DS, ORVADM_TYPE_PARALLEL_SVC, ORVADM_TYPE_CNODE,
                            ORVADM_TYPE_LHOST, ORVADM_TYPE_TRANSPORT, ORVADM_TYPE_CVM};
    int n = 0;
    for (int t : children) types[n++] = t;
    *count = n;
    return 1;
}

int orvadm_get_cluster_children(int, const char *, orvadm_rsrc_t ***children) {
    return orv::c_entry(0, [&] { return children_answer(children); });
}


int orvadm_get_cluster_primaries(int, const char *, orvadm_rsrc_t ***) { return 1; }

int orvadm_get_cluster_current_primary(int, const char *, orvadm_rsrc_t **) { return 1; }

int orvadm_get_cluster_poss_mastered(int, const char *, orvadm_rsrc_t ***) { return 1; }

int orvadm_get_cluster_affiliates(int, const char *, orvadm_rsrc_t ***) { return 1; }

int orvadm_is_cluster_child(int, const char *, int, const char *child_name, char **label) {
    if (label == nullptr) return 0;
    // Every resource is a child of the cluster, shown by its own name.
    *label = orv::c_copy(child_name != nullptr ? child_name : "");
    return *label != nullptr ? 1 : 0;
}

}  // extern "C"
