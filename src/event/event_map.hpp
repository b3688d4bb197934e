// The event map behind SyslogManager's initSyslogRE and freeSyslogRE: its
// loader, its lines, and the readings that find an entry by message id.
#pragma once

#include <string>
#include <string_view>

#include "event/id_traits.hpp"
#include "orvadm/events.h"

namespace orv::event {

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

}  // namespace orv::event
