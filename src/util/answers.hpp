// Builders of the answers that providers hand to the bridge. A builder keeps
// its records as C++ values and makes the C list only when it is handed
// over, in one allocation: a provider that fails half-way leaks nothing and
// never passes a partly filled list on, and a long list costs no more than
// a short one per record (growing a C list one record at a time recounts
// and resizes it every time).
//
//   orv::RsrcList children;
//   if (!children.add(ORVADM_TYPE_CNODE, host, host)) return 0;
//   return children.hand_over(answer);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/c_memory.hpp"
#include "orvadm/records.h"

namespace orv {

// A resource record as a C++ value, as a core answers it: an absent name or
// label becomes a null field of the C record.
struct Rsrc {
    int type;
    std::optional<std::string> name, label;
};

class RsrcList {
public:
    RsrcList() = default;
    // A builder holding these records, in order.
    explicit RsrcList(std::vector<Rsrc> records) : entries_(std::move(records)) {}

    // Appends a record; false when memory ran out (the builder is then
    // failed and hand_over refuses).
    bool add(int type, std::string_view name, std::string_view label);
    // Appends a record whose name or label is absent (null).
    bool add(int type, const char *name, const char *label);
    int size() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }

    // Builds the C list of the records in one allocation, gives it to *out
    // and returns 1; an empty builder gives an empty list (an array holding
    // only the terminator) unless leave_null_if_empty. Returns 0 and gives
    // nothing when an add failed or memory runs out.
    int hand_over(orvadm_rsrc_t ***out, bool leave_null_if_empty = false);

private:
    using Entry = Rsrc;
    bool append(int type, std::optional<std::string_view> name, std::optional<std::string_view> label);

    std::vector<Entry> entries_;
    bool failed_ = false;
};

class PropList {
public:
    // An identified property: setProperty(id, value) in Java. An absent
    // value (nullopt) stays a null value, which the bridge sends as the
    // empty string.
    bool add(int id, std::optional<std::string_view> value);
    // A named property: setProperty(name, description, value) in Java.
    bool add_named(std::string_view name, std::string_view description, std::string_view value);
    int size() const { return static_cast<int>(entries_.size()); }

    int hand_over(orvadm_prop_t ***out, bool leave_null_if_empty = false);

private:
    struct Entry {
        int id;
        std::optional<std::string> name, description, value;
    };
    bool append(int id, std::optional<std::string_view> name, std::optional<std::string_view> description,
                std::optional<std::string_view> value);

    std::vector<Entry> entries_;
    bool failed_ = false;
};

// A state answer: stores a new record in *out and returns 1, or 0 when
// memory runs out (nothing stored).
int make_state(orvadm_state_t **out, int code, std::string_view text);
// A state answer without text (null text).
int make_state(orvadm_state_t **out, int code);

// A single resource record answer (the current primary), as make_state.
int make_rsrc(orvadm_rsrc_t **out, int type, std::string_view name, std::string_view label);

}  // namespace orv
