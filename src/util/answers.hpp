// Builders of the answers that providers hand to the bridge. A builder owns
// the C list it grows and frees it when it goes out of scope, unless the
// list was handed over: so a provider that fails half-way leaks nothing and
// never passes a partly filled list on.
//
//   orv::RsrcList children;
//   if (!children.add(ORVADM_TYPE_CNODE, host, host)) return 0;
//   return children.hand_over(answer);
#pragma once

#include <optional>
#include <string_view>

#include "orvadm/records.h"

namespace orv {

// A heap copy of the text (NUL-terminated), for a record field; null when
// memory runs out.
char *dup_string(std::string_view text);

class RsrcList {
public:
    RsrcList() = default;
    RsrcList(const RsrcList &) = delete;
    RsrcList &operator=(const RsrcList &) = delete;
    ~RsrcList() { orvadm_free_rsrcs(&list_); }

    // Appends a record; false when memory ran out (the builder is then
    // failed and hand_over refuses).
    bool add(int type, std::string_view name, std::string_view label);
    // Appends a record whose name or label is absent (null).
    bool add(int type, const char *name, const char *label);
    int size() const { return orvadm_get_rsrcs_count(list_); }
    bool empty() const { return size() == 0; }
    // The records so far (read only); null before the first add.
    orvadm_rsrc_t *const *records() const { return list_; }

    // Gives the list to *out and returns 1; an empty builder gives an empty
    // list (an array holding only the terminator) unless leave_null_if_empty.
    // Returns 0 and gives nothing when an add failed.
    int hand_over(orvadm_rsrc_t ***out, bool leave_null_if_empty = false);

private:
    bool append(int type, std::optional<std::string_view> name, std::optional<std::string_view> label);

    orvadm_rsrc_t **list_ = nullptr;
    bool failed_ = false;
};

class PropList {
public:
    PropList() = default;
    PropList(const PropList &) = delete;
    PropList &operator=(const PropList &) = delete;
    ~PropList() { orvadm_free_props(&list_); }

    // An identified property: setProperty(id, value) in Java.
    bool add(int id, std::string_view value);
    // A named property: setProperty(name, description, value) in Java.
    bool add_named(std::string_view name, std::string_view description, std::string_view value);
    int size() const { return orvadm_get_props_count(list_); }
    orvadm_prop_t *const *records() const { return list_; }

    int hand_over(orvadm_prop_t ***out, bool leave_null_if_empty = false);

private:
    bool append(int id, std::optional<std::string_view> name, std::optional<std::string_view> description,
                std::string_view value);

    orvadm_prop_t **list_ = nullptr;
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
