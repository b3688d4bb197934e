// The event decoder behind SyslogManager's decodeSyslog, as C++ functions
// of its own: a message split into its parts, and an entry of the event map
// applied to it with the rules of its id. The JNI method, the unit tests and
// the fuzz target all go through these.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "event/id_traits.hpp"
#include "event/port_scans.hpp"
#include "orvadm/events.h"

namespace orv::event {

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
    std::string resource_name;      // set only when not empty
    std::string current_master;     // set only when not empty
    std::string misc;               // set only when not empty
    const char *ds_type = nullptr;  // set only when not null
    // The return values as the pattern captured them, before the rules.
    std::string values[kValues];
};

// Matches the entry's pattern against the description and applies the rules
// of the message id; nullopt when the message is not decoded (the failure
// messages are printed here).
std::optional<Event> decode(const MessageParts &parts, const SyslogRE &entry,
                            const PortLookup &ports = default_port_lookup());
// The same with the traits of parts.id already at hand (MapReading::find).
std::optional<Event> decode(const MessageParts &parts, const SyslogRE &entry, const IdTraits &traits,
                            const PortLookup &ports = default_port_lookup());

}  // namespace orv::event
