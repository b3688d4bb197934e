// The cluster's core: its properties and top-level children.
#include "core/cluster.hpp"

#include <strings.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/net_parse.hpp"
#include "kit/bits.hpp"
#include "kit/numbers.hpp"
#include "orvadm/providers.h"
#include "platform/runner.hpp"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/command_lines.hpp"
#include "util/dstype.hpp"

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

}  // namespace

namespace orv::cluster {

std::optional<Props> props() {
    Cdb cdb = Cdb::cluster();
    if (!cdb) return std::nullopt;
    Props out;
    out.net_if_type = cdb.value(keys::kNetIfType);
    std::optional<std::string> pdbapps = cdb.value(keys::kPdbApps);
    out.volume_manager = volume_manager(pdbapps ? atoi_clamped(*pdbapps) : 0);
    return out;
}

std::optional<std::vector<Rsrc>> children() {
    Cdb cdb = Cdb::cluster();
    Cdb ccd = Cdb::ccd();
    if (!cdb || !ccd) return std::nullopt;
    std::vector<Rsrc> out;
    // Every child is named and shown by its name: the label stays null.
    auto add = [&out](int type, std::string name) { out.push_back(Rsrc{type, std::move(name), std::nullopt}); };

    std::optional<std::string> pdbapps = cdb.value(keys::kPdbApps);
    if (!pdbapps) return std::nullopt;
    const int mask = atoi_clamped(*pdbapps);
    if (is_bit_set(mask, pdbapps::kCvm)) add(ORVADM_TYPE_CVM, "CVM");
    if (const char *pdb = net::pdb_kind(mask); pdb != nullptr) add(ORVADM_TYPE_PARALLEL_SVC, pdb);

    std::optional<std::string> if_type = cdb.value(keys::kNetIfType);
    if (!if_type) return std::nullopt;
    if (strcasecmp(if_type->c_str(), "SCI") == 0 && cdb.value(keys::kCcmNets) && sci_switches_present()) {
        add(ORVADM_TYPE_TRANSPORT, "0");
        add(ORVADM_TYPE_TRANSPORT, "1");
    }

    bool ok = true;
    ccd.each("LOGHOST", [&](std::string_view row) {
        std::optional<std::string> host = ccd_field(row, 1);
        ok = host.has_value();
        if (ok) add(ORVADM_TYPE_LHOST, std::move(*host));
        return ok;
    });
    if (!ok) return std::nullopt;

    std::optional<std::string> nodes = cdb.value(keys::kCmmNodes);
    if (!nodes) return std::nullopt;
    // A node number without a host name is passed over.
    for (const NodeHost &host : node_hostnames(cdb.get(), atoi_clamped(*nodes))) add(ORVADM_TYPE_CNODE, host.name);

    ccd.each("DS_INFO", [&](std::string_view row) {
        // A row without a name, or whose name is no data service, is passed over.
        std::optional<std::string> name = ccd_field(row, 1);
        if (!name) return true;
        if (std::optional<std::string_view> type = ds::type_of(*name)) add(ORVADM_TYPE_DS, std::string(*type));
        return true;
    });
    return out;
}

}  // namespace orv::cluster
