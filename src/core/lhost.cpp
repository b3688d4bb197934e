// The logical host (type 6): a movable group of IP addresses, disk groups
// and data-service instances that one node masters at a time. Everything it
// reports comes from rows of the configuration database; rows and fields are
// numbered from 1 here, as get_ccd_row and get_ccd_field number them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lhost.hpp"
#include "core/queries.hpp"
#include "kit/numbers.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/config.hpp"
#include "util/dstype.hpp"

namespace {

constexpr const char *kLoghost = "LOGHOST";               // name:nodes:disk groups:logical IP names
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

// A field of a C record as a value; absent when null.
std::optional<std::string> text(const char *field) {
    return field != nullptr ? std::optional<std::string>(field) : std::nullopt;
}

// The LOGHOST row of the logical host.
std::optional<std::string> loghost_row(const orv::Cdb &db, std::string_view name) {
    return db.row(kLoghost, std::string(name), 1);
}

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

CurrentMaster current_master(std::string_view name) {
    Cdb db = Cdb::ccd();
    if (!db) return CurrentMaster{false, std::nullopt};
    return CurrentMaster{true, master(db, name)};
}

std::optional<std::string> ip_address(cdb_handle_t *ccd, std::string_view ip_name) {
    CStr row = config::ccd_row(ccd, kLogip, ip_name, 4);
    if (!row) return std::nullopt;
    return ccd_field(row.get(), 3);
}

std::optional<Props> props(std::string_view name) {
    Cdb db = Cdb::ccd();
    if (!db) return std::nullopt;
    std::optional<std::string> row = loghost_row(db, name);
    if (!row) return std::nullopt;
    Props out;
    if (std::optional<std::string> ip_names = ccd_field(*row, 4)) {
        out.ip_addresses = ip_addresses(db, *ip_names);
        if (!out.ip_addresses) return std::nullopt;
    }
    std::optional<std::string> nodes = ccd_field(*row, 2);
    if (!nodes) return std::nullopt;
    std::optional<std::string> groups = ccd_field(*row, 3);
    if (!groups) return std::nullopt;
    out.default_master = nodes->substr(0, nodes->find(','));
    out.disk_groups = config::gui_readable_list(*groups);
    return out;
}

std::optional<std::vector<std::string>> primaries(std::string_view name) {
    Cdb db = Cdb::ccd();
    if (!db) return std::nullopt;
    std::optional<std::string> row = loghost_row(db, name);
    if (!row) return std::nullopt;
    std::optional<std::string> nodes = ccd_field(*row, 2);
    if (!nodes) return std::nullopt;
    std::vector<std::string> out;
    for (std::string_view node : split_list(*nodes)) out.emplace_back(node);
    return out;
}

std::optional<std::vector<Rsrc>> affiliates(std::string_view name) {
    Cdb db = Cdb::ccd();
    if (!db) return std::nullopt;
    std::vector<Rsrc> out;
    bool failed = false;
    db.each(kLoghostDs, [&](std::string_view row) {
        if (ccd_field(row, 1) != name) return true;
        std::optional<std::string> ds = ccd_field(row, 2);
        if (!ds || !ds::type_of(*ds)) return true;
        ds::ListAnswer<orvadm_rsrc_t> instances = ds::instances(*ds, name);
        if (!instances) {
            failed = true;
            return false;
        }
        for (orvadm_rsrc_t **p = instances->get(); p != nullptr && *p != nullptr; ++p) {
            out.push_back(Rsrc{(*p)->type, text((*p)->name), text((*p)->label)});
        }
        return true;
    });
    if (failed) return std::nullopt;
    return out;
}

}  // namespace orv::lhost
