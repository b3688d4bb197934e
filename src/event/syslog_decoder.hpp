// The event map and the event decoder behind SyslogManager's initSyslogRE,
// freeSyslogRE and decodeSyslog, as C++ functions of their own: the JNI
// methods, the unit tests and the fuzz target all go through these.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "orvadm/events.h"

namespace orv::event {

// ---------------------------------------------------------------------------
// Event map

// The fields of one line of the event map, split as the loader splits it.
struct MapLine {
    int fields = 0;            // number of tab-separated fields
    std::string_view prefix;   // field 1
    std::string_view number;   // field 2
    std::string_view pattern;  // the last field to the end of the line
};

// Splits a line without its line end: runs of tabs separate fields, tabs at
// the start are skipped, and the pattern is the text from the first
// character of the last field to the end (trailing tabs included).
MapLine split_map_line(std::string_view line);

// Loads the event map file at path into tSyslogRE behind the entries
// already there, as initSyslogRE does: 0 when the file was read to its end,
// -1 (table unchanged, nothing printed) when it cannot be opened or read.
//
// Lines are read in pieces of at most 1023 bytes, line end included; the
// rest of a longer line is dropped (it never counts as a line of its own).
// Lines beginning with '#' and lines of fewer than two fields are ignored.
// A line of exactly two fields names an id without a pattern: it takes no
// slot and prints "no RE". Every other line takes the next slot: its entry,
// or an empty slot with the "incorrect RE" message when its pattern does
// not compile. When all 1000 slots are taken, the entries that remain are
// dropped and one message line says how many.
int load_map(const std::string &path);

// Releases every entry; the table is empty afterwards (freeSyslogRE).
void free_map();

// The rewriting rule of a non-empty $0 that a message id selects.
enum class Rule { none, scid_name, adapter_port, switch_port, loghost, svcenrol };

// What the decode rules take from the message id alone: its rule, and the
// data-service type named in its prefix (null when none). A function of the
// id, so the map's index works it out once per id at load.
struct IdTraits {
    Rule rule = Rule::none;
    const char *prefix_type = nullptr;
};
IdTraits traits_of(std::string_view id);

// A reading of the event map: while one lives, the map is neither loaded
// nor released, so an entry found through it stays valid. Readings on
// several threads go on together; load_map and free_map wait until no
// reading is left, and readings begun meanwhile wait for them (so a steady
// stream of decodes never holds a reload off). Not to be nested on one
// thread.
class MapReading {
public:
    MapReading();
    ~MapReading();
    MapReading(const MapReading &) = delete;
    MapReading &operator=(const MapReading &) = delete;
    // The first entry for the id (getRE over tSyslogRE), compared byte for
    // byte, so an id holding a NUL matches no entry.
    const SyslogRE *find(std::string_view id) const;
    // The same, with what the decode rules need to know of the id (kept
    // with the index, so a decode does not work it out again).
    const SyslogRE *find(std::string_view id, IdTraits &traits) const;
    // The same over a table of the caller's choosing (getRE): the index
    // serves only while the table is the map as the loader left it.
    const SyslogRE *find(SyslogRE *const *table, std::string_view id) const;
};

// MapReading().find(id): the entry stays valid until the next load or
// release, for callers on a thread of their own.
const SyslogRE *find_entry(std::string_view id);

// ---------------------------------------------------------------------------
// Decoder

// The longest captured value, composed resource name and composed
// miscellaneous text (the 256-byte buffers of the data model). Longer
// values are cut there, never inside a UTF-8 sequence.
inline constexpr std::size_t kValueMax = 255;
// Return values the decoder uses: $0 to $4.
inline constexpr int kValues = 5;

// The parts of a cluster message.
struct MessageParts {
    std::string_view id;           // between the first "ID[" and the next ']'
    std::string_view prefix;       // the id up to its last '.'
    std::string_view number;       // the id after its last '.'
    std::string_view description;  // from the third character after the ']'
};

// Splits a message; nullopt when it has no "ID[", no ']' after it or no
// '.' in the id. A message that ends less than three characters after the
// ']' has an empty description.
std::optional<MessageParts> split_message(std::string_view text);

// A decoded event, ready for the event object's setters.
struct Event {
    std::string resource_type;  // the id prefix
    int message_num = 0;        // the message number, as atoi reads it
    std::string description;
    std::string resource_name;   // set only when not empty
    std::string current_master;  // set only when not empty
    std::string misc;            // set only when not empty
    const char *ds_type = nullptr;  // set only when not null
    // The return values as the pattern captured them, before the rules.
    std::string values[kValues];
};

// The lookups of the SCI port rules. The defaults run the SCI status
// command; the fuzz target puts its own output behind the same parsers.
struct PortLookup {
    std::function<std::optional<std::string>(std::string_view adapter)> by_adapter;
    std::function<std::optional<std::string>(std::string_view switch_id, std::string_view node_id)> by_node;
};
const PortLookup &default_port_lookup();

// Matches the entry's pattern against the description and applies the rules
// of the message id; nullopt when the message is not decoded (the failure
// messages are printed here).
std::optional<Event> decode(const MessageParts &parts, const SyslogRE &entry,
                            const PortLookup &ports = default_port_lookup());
// The same with the traits of parts.id already at hand (MapReading::find).
std::optional<Event> decode(const MessageParts &parts, const SyslogRE &entry, const IdTraits &traits,
                            const PortLookup &ports = default_port_lookup());


// ---------------------------------------------------------------------------
// Port and node names

// Reads the lines of the SCI status command, fields 1, 4 and 5, for the port
// of one adapter: the first line with a ':'-separated part " sci #<adapter>"
// in field 1, a later field beginning " switch_id# " and a field after that
// beginning " port_id# " gives "<switch>.<port>".
class AdapterPortScan {
public:
    explicit AdapterPortScan(std::string_view adapter);
    void feed(std::string_view line);
    const std::optional<std::string> &result() const { return result_; }

private:
    std::string part_;
    std::optional<std::string> result_;
};

// Reads the lines of the SCI status command, field 1, for the port of one
// switch that a host is attached to: after the header
// "vlk: Switch_id# <switch>:" and before the next switch header, the first
// line "vlk: port_id# <port>: host_name = <host>" of that host gives
// "<switch>.<port>".
class SwitchPortScan {
public:
    SwitchPortScan(std::string_view switch_id, std::string_view host);
    void feed(std::string_view line);
    const std::optional<std::string> &result() const { return result_; }

private:
    std::string header_;
    std::string host_;
    std::string switch_;
    bool in_switch_ = false;
    std::optional<std::string> result_;
};

std::optional<std::string> port_of_adapter(std::string_view adapter);
std::optional<std::string> port_of_node(std::string_view switch_id, std::string_view node_id);
std::optional<std::string> node_name(std::string_view node_id);

}  // namespace orv::event
