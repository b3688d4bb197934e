// The logical host's answers as C++ values, from the rows of the
// configuration database: its state, current master, properties, primaries
// and affiliates. The logical host provider's exports wrap these, and the
// data-service layer asks them.
//
//     std::optional<orv::lhost::State> st = orv::lhost::state("lh1");
//     std::optional<std::string> node = orv::lhost::master("lh1");
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/answers.hpp"
#include "util/cdb_ref.hpp"

namespace orv::lhost {

// A state code of the provider and its text.
struct State {
    int code;
    std::string_view text;  // a literal: "Maintenance mode", "Up" or "Down"
};

// The host's state: down ("Maintenance mode") when field 2 of its
// LOGHOST_MSTATE row reads as 0, else up ("Up") while a node masters it,
// else failed ("Down"). Nothing when the host has no LOGHOST_MSTATE row or
// the row no field 2, or the database (ccd) cannot be read.
std::optional<State> state(const Cdb &ccd, std::string_view name);
// The same from the configuration database under the root.
std::optional<State> state(std::string_view name);

// The node that masters the host now: field 2 of its LOGHOST_CM row, which
// may be empty. Nothing while no node masters it, or when the database
// cannot be read.
std::optional<std::string> master(const Cdb &ccd, std::string_view name);
// The same from the configuration database under the root.
std::optional<std::string> master(std::string_view name);

// The current master as the current-primary query tells it: whether the
// database under the root could be read, and the master, absent while no
// node masters the host.
struct CurrentMaster {
    bool read;
    std::optional<std::string> master;
};
CurrentMaster current_master(std::string_view name);

// The address of a logical IP name (get_ipaddr): field 3 of the LOGIP row
// whose field 4 is the name. Nothing when no row names it, or the row has
// no field 3.
std::optional<std::string> ip_address(cdb_handle_t *ccd, std::string_view ip_name);

// The properties of a logical host, from its LOGHOST row
// "name:nodes:disk groups:logical IP names".
struct Props {
    // The addresses of the logical IP names joined by ", ", however long;
    // absent when the row has no field 4.
    std::optional<std::string> ip_addresses;
    std::string default_master;  // the first node of field 2
    std::string disk_groups;     // field 3 as the console shows a list
};
// Nothing when the database cannot be read, the host has no LOGHOST row,
// the row lacks field 2 or 3, or one of its logical IP names has no address.
std::optional<Props> props(std::string_view name);

// The nodes that can master the host: the comma-separated pieces of field 2
// of its LOGHOST row, empty ones included, in order. Nothing when the
// database cannot be read, the host has no row or the row no field 2.
std::optional<std::vector<std::string>> primaries(std::string_view name);

// The data-service instances the host carries: for each LOGHOST_DS row of
// this very host (its first field equal to the name, not merely containing
// it) whose data service is a known type, the instances of that service on
// the host, in row order. Nothing when the database cannot be read or the
// instances of one of these services cannot be.
std::optional<std::vector<Rsrc>> affiliates(std::string_view name);

}  // namespace orv::lhost
