// The logical host (type 6): a movable group of IP addresses, disk groups
// and data-service instances that one node masters at a time. Everything it
// reports comes from rows of the configuration database; rows and fields are
// numbered from 1 here, as get_ccd_row and get_ccd_field number them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/queries.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "core/provider.hpp"
#include "core/lhost.hpp"
#include "orvadm/ds.h"
#include "orvadm/providers.h"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/config.hpp"
#include "util/dstype.hpp"
#include "kit/numbers.hpp"

namespace {

constexpr const char *kLoghost = "LOGHOST";              // name:nodes:disk groups:logical IP names
constexpr const char *kLoghostMstate = "LOGHOST_MSTATE";  // name:maintenance flag (0: maintenance)
constexpr const char *kLoghostCm = "LOGHOST_CM";          // name:current master
constexpr const char *kLoghostDs = "LOGHOST_DS";          // name:data service
constexpr const char *kLogip = "LOGIP";                   // ...:...:IP address:logical IP name

// The pieces of a comma-separated list, empty ones included.
std::vector<std::string_view> split_list(std::string_view list) {
    std::vector<std::string_view> out;
    for (;;) {
        std::size_t comma = list.find(',');
        out.push_back(list.substr(0, comma));
        if (comma == std::string_view::npos) return out;
        list.remove_prefix(comma + 1);
    }
}

// The LOGHOST row of the logical host.
std::optional<std::string> loghost_row(const orv::Cdb &db, const char *name) { return db.row(kLoghost, name, 1); }

// The addresses of the logical IP names of field 4, joined by ", ". The
// whole list is reported, however long; nothing when a name has no address.
std::optional<std::string> ip_addresses(const orv::Cdb &db, std::string_view names) {
    std::string joined;
    bool first = true;
    for (std::string_view ip_name : split_list(names)) {
        std::optional<std::string> addr = orv::lhost::ip_address(db.get(), ip_name);
        if (!addr) return std::nullopt;
        if (!first) joined += ", ";
        first = false;
        joined += *addr;
    }
    return joined;
}

}  // namespace

namespace orv::lhost {

std::optional<State> state(const Cdb &ccd, std::string_view name) {
    const std::string host(name);
    std::optional<std::string> mstate = ccd.row(kLoghostMstate, host, 1);
    if (!mstate) return std::nullopt;
    std::optional<std::string> flag = ccd_field(*mstate, 2);
    if (!flag) return std::nullopt;
    if (atoi_clamped(*flag) == 0) return State{ORVADM_STATE_DOWN, "Maintenance mode"};
    if (master(ccd, host)) return State{ORVADM_STATE_UP, "Up"};
    return State{ORVADM_STATE_FAILED, "Down"};
}

std::optional<State> state(std::string_view name) { return state(Cdb::ccd(), name); }

std::optional<std::string> master(const Cdb &ccd, std::string_view name) {
    std::optional<std::string> row = ccd.row(kLoghostCm, std::string(name), 1);
    if (!row) return std::nullopt;
    return ccd_field(*row, 2);
}

std::optional<std::string> master(std::string_view name) { return master(Cdb::ccd(), name); }

std::optional<std::string> ip_address(cdb_handle_t *ccd, std::string_view ip_name) {
    CStr row = config::ccd_row(ccd, kLogip, ip_name, 4);
    if (!row) return std::nullopt;
    return ccd_field(row.get(), 3);
}

}  // namespace orv::lhost

extern "C" {

char *get_ipaddr(cdb_handle_t *db, const char *name) {
    return orv::c_entry(nullptr, [&]() -> char * {
        if (db == nullptr || name == nullptr) return nullptr;
        return orv::c_copy(orv::lhost::ip_address(db, name));
    });
}

int orvadm_get_lhost_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || state == nullptr) return 0;
        std::optional<orv::lhost::State> st = orv::lhost::state(name);
        if (!st) return 0;
        return orv::make_state(state, st->code, st->text);
    });
}

int orvadm_get_lhost_props(int, const char *name, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || props == nullptr) return 0;
        orv::Cdb db = orv::Cdb::ccd();
        if (!db) return 0;
        std::optional<std::string> row = loghost_row(db, name);
        if (!row) return 0;
        std::optional<std::string> addresses;
        if (std::optional<std::string> ip_names = orv::ccd_field(*row, 4)) {
            addresses = ip_addresses(db, *ip_names);
            if (!addresses) return 0;
        }
        std::optional<std::string> nodes = orv::ccd_field(*row, 2);
        if (!nodes) return 0;
        std::optional<std::string> groups = orv::ccd_field(*row, 3);
        if (!groups) return 0;
        const std::string_view default_master = std::string_view(*nodes).substr(0, nodes->find(','));
        orv::PropList list;
        // Without logical IP names the addresses are absent (sent as an empty string).
        if (!list.add(ORVADM_PROP_IP_ADDRESSES, addresses) || !list.add(ORVADM_PROP_DEFAULT_MASTER, default_master) ||
            !list.add(ORVADM_PROP_DISK_GROUPS, orv::config::gui_readable_list(*groups)))
            return 0;
        return list.hand_over(props);
    });
}

int orvadm_get_lhost_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {});
}

int orvadm_get_lhost_children(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

int orvadm_get_lhost_primaries(int, const char *name, orvadm_rsrc_t ***list) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || list == nullptr) return 0;
        orv::Cdb db = orv::Cdb::ccd();
        if (!db) return 0;
        std::optional<std::string> row = loghost_row(db, name);
        if (!row) return 0;
        std::optional<std::string> nodes = orv::ccd_field(*row, 2);
        if (!nodes) return 0;
        orv::RsrcList out;
        for (std::string_view node : split_list(*nodes)) {
            if (!out.add(ORVADM_TYPE_CNODE, std::string(node).c_str(), nullptr)) return 0;
        }
        return out.hand_over(list, true);
    });
}

int orvadm_get_lhost_current_primary(int, const char *name, orvadm_rsrc_t **rsrc) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || rsrc == nullptr) return 0;
        *rsrc = nullptr;
        orv::Cdb db = orv::Cdb::ccd();
        if (!db) return 0;
        std::optional<std::string> master = orv::lhost::master(db, name);
        if (!master) return orv::nothing(rsrc);  // no node masters it now
        return orv::make_rsrc(rsrc, ORVADM_TYPE_CNODE, *master, *master);
    });
}

int orvadm_get_lhost_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

// The data-service instances the host carries: for each LOGHOST_DS row of
// this very host (its first field equal to the host's name, not merely
// containing it), the instances of that data service on the host.
int orvadm_get_lhost_affiliates(int, const char *name, orvadm_rsrc_t ***list) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || list == nullptr) return 0;
        orv::Cdb db = orv::Cdb::ccd();
        if (!db) return 0;
        orv::RsrcList out;
        bool failed = false;
        db.each(kLoghostDs, [&](std::string_view row) {
            if (orv::ccd_field(row, 1) != std::string_view(name)) return true;
            std::optional<std::string> ds = orv::ccd_field(row, 2);
            if (!ds || !orv::ds::type_of(*ds)) return true;
            orv::ds::ListAnswer<orvadm_rsrc_t> instances = orv::ds::instances(*ds, std::string_view(name));
            if (!instances) {
                failed = true;
                return false;
            }
            for (orvadm_rsrc_t **p = instances->get(); p != nullptr && *p != nullptr; ++p) {
                if (!out.add((*p)->type, (*p)->name, (*p)->label)) {
                    failed = true;
                    return false;
                }
            }
            return true;
        });
        if (failed) return 0;
        return out.hand_over(list, true);
    });
}

// Nothing is a child of a logical host.
int orvadm_is_lhost_child(int, const char *, int, const char *, char **label) { return orv::not_a_child(label); }

}  // extern "C"
