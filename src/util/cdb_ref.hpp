// Configuration lookups for C++ code: an owner of a reader handle that
// closes it on scope exit, and lookups that answer std::string values.
//
//     orv::Cdb cdb = orv::Cdb::cluster();            // <cluster>.cdb, or empty
//     if (!cdb) return 0;
//     std::optional<std::string> n = cdb.value(orv::keys::kNumberNodes);
//     cdb.each("LOGHOST", [&](std::string_view row) { ... });
//     std::optional<std::string> lh = orv::Cdb::ccd().row("LOGHOST", "lh1", 1);
//
// Every lookup goes through the reader (orv::cdb::match and next_match, the
// work of cdbmatch and cdbnmatch), so references are resolved and the
// reader's rules hold. A failed lookup of any kind (missing key, end of
// file, syntax error, bad reference, no memory, empty owner) is nullopt; use
// the reader on get() where the result code matters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "libcdb/common/cdb_reader.hpp"
#include "orvadm/cdb.h"

namespace orv {

// Keys of the cluster configuration file.
namespace keys {
inline constexpr const char *kNumberNodes = "cluster.number.nodes";  // node count, decimal
inline constexpr const char *kCmmNodes = "cmm.nodes";                // node count bounding the host-name scan
inline constexpr const char *kCcmNets = "ccm.nets";                  // only its presence is tested
inline constexpr const char *kNetIfType = "cluster.net_if_type";     // interconnect type, e.g. "SCI"
inline constexpr const char *kPdbApps = "cluster.pdbapps";           // decimal bit mask of installed software
inline constexpr const char *kNumberNets = "cluster.number.nets";    // private interfaces per node
// Host name of node %d, nodes numbered from 0; build it with node_hostname_key.
inline constexpr const char *kNodeHostnameFormat = "cluster.node.%d.hostname";
}  // namespace keys

// "cluster.node.<node>.hostname": the host name of node number node.
std::string node_hostname_key(int node);
// "cluster.node.<node>.<what>" (what: "hahost", ...), and with an index
// "cluster.node.<node>.<what>.<index>" (the node's private interfaces "if"
// and their private host addresses "phost", numbered from 0).
std::string node_key(int node, std::string_view what);
std::string node_key(int node, std::string_view what, int index);

// A configured node: its number and its host name.
struct NodeHost {
    int id;
    std::string name;
};

// The host names "cluster.node.<n>.hostname" for n from 0 up to count - 1,
// in node-number order, each the value that a lookup of its key answers; a
// number whose lookup would fail is passed over. The keys are read in one
// pass over the file (and a lookup for each value that is a reference), so
// the cost follows the file and not the count: a count of two billion, or
// one below 1, answers at once with what the file lists.
std::vector<NodeHost> node_hostnames(cdb_handle_t *handle, int count);

// The number of the node named name among hosts (from node_hostnames): the
// first of nodes 0, 1, 2, ... with that name, when every node before it has
// a host name; -1 when a number is missing before it or no node has it.
int node_number(const std::vector<NodeHost> &hosts, std::string_view name);

// Field n of a configuration database row, counted from 1 as get_ccd_field
// counts (n <= 1 is field 1); nullopt when the row has fewer than n fields.
std::optional<std::string> ccd_field(std::string_view row, int n);
// The same as a view into row.
std::optional<std::string_view> ccd_field_view(std::string_view row, int n);

// The value of the first line of key through a handle the caller keeps
// (cdbmatch); nullopt when the lookup fails or handle is null.
std::optional<std::string> cdb_value(cdb_handle_t *handle, const std::string &key);

class Cdb {
public:
    // Opens a configuration file; empty if it cannot be opened.
    static Cdb open(const std::string &path);
    // The cluster configuration file (get_cdb); empty without one.
    static Cdb cluster();
    // The cluster configuration database, ccd.database under the root.
    static Cdb ccd();

    Cdb() = default;
    // Takes ownership of an open handle (null gives an empty owner).
    explicit Cdb(cdb_handle_t *handle) : handle_(handle) {}
    Cdb(Cdb &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Cdb &operator=(Cdb &&other) noexcept;
    Cdb(const Cdb &) = delete;
    Cdb &operator=(const Cdb &) = delete;
    ~Cdb() { cdb::close(handle_); }

    explicit operator bool() const { return handle_ != nullptr; }
    // The handle, still owned here.
    cdb_handle_t *get() const { return handle_; }
    // Gives the handle up to the caller, who closes it; the owner is empty.
    cdb_handle_t *release() { return std::exchange(handle_, nullptr); }

    // The value of the first line of key (cdbmatch); the position is then
    // just after that line.
    std::optional<std::string> value(const std::string &key) const { return cdb_value(handle_, key); }

    // Calls fn with the value of every line of key in file order (cdbmatch,
    // then cdbnmatch until it fails). fn may return void, or bool where
    // false stops the scan.
    template <typename Fn>
    void each(const std::string &key, Fn &&fn) const {
        for (cdb::Found f = cdb::match(handle_, key); f.code == CDB_OK; f = cdb::next_match(handle_, key)) {
            const std::string_view row(f.value.get());
            if constexpr (std::is_same_v<std::invoke_result_t<Fn &, std::string_view>, bool>) {
                if (!fn(row)) return;
            } else {
                fn(row);
            }
        }
    }

    // The first row of key whose field n (counted from 1) equals match
    // (get_ccd_row).
    std::optional<std::string> row(const std::string &key, const std::string &match, int n) const;

private:
    cdb_handle_t *handle_ = nullptr;
};

}  // namespace orv
