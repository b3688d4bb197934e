// What the decode rules take from a message id alone. The map's index keeps
// it with each id, and the decoder applies it.
#pragma once

#include <string_view>

namespace orv::event {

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

}  // namespace orv::event
