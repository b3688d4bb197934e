// The queries of the data-service layer for C++ code: each answers a value
// (a state, or a C list owned by the caller's side). The glue_* exports of
// orvadm/ds.h and the generic handlers for the data service and its
// instances wrap them, converting the answer into their out-parameter once
// with the conversions below.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/c_memory.hpp"
#include "orvadm/records.h"

namespace orv::ds {

// A part of a name or a field that may be absent (null in the C records).
using Part = std::optional<std::string_view>;
inline Part part(const char *text) { return text ? Part(text) : std::nullopt; }

// A list answer: nothing when the query failed, else the list, which may be
// null (nothing to report) or empty.
template <typename T>
using ListAnswer = std::optional<OwnedList<T>>;

// Gives the list of answer to *out and returns 1, or returns 0 (out left
// alone) when the query failed.
template <typename T>
int hand_over(ListAnswer<T> &&answer, T ***out) {
    if (!answer) return 0;
    *out = answer->release();
    return 1;
}

// A state answer before it becomes a record.
struct State {
    int code;
    std::string text;
};

// Stores a found state in a new record in *out and returns 1; returns 0 when
// nothing was found or memory runs out (*out left alone, and out_of_memory,
// when given, said).
int state_answer(orvadm_state_t **out, const std::optional<State> &found, const char *out_of_memory = nullptr);

// Gives a copy of a found label to *label and returns 1; returns 0 when
// nothing was found or memory runs out (*label left alone).
int label_answer(char **label, const std::optional<std::string> &found);

// A data service's state from its DS_STATE row (glue_get_ds_state); ds is
// any name type_of classifies.
std::optional<State> service_state(std::string_view ds);
// An instance's state by its full name (glue_get_dsi_state).
std::optional<State> instance_state(std::string_view full);
// What the state answer of an instance says when memory for its record runs
// out: the NFS state query's line for an NFS instance, else nothing (null).
const char *instance_out_of_memory(std::string_view full);

// The registration properties of a data service (glue_get_ds_prop).
ListAnswer<orvadm_prop_t> service_properties(std::string_view ds);
// The properties of an instance by its full name (glue_get_dsi_prop).
ListAnswer<orvadm_prop_t> instance_properties(std::string_view full);

// The instances of a data service, all of them or those on the logical host
// lh (glue_get_lh_dsi; glue_get_ds_children without lh).
ListAnswer<orvadm_rsrc_t> instances(std::string_view ds, Part lh);
// The logical hosts that carry a data service (glue_get_ds_lh).
ListAnswer<orvadm_rsrc_t> service_hosts(std::string_view ds);
// The label of child when it is an instance (type child_type) of the data
// service ds, else nothing (glue_is_ds_child).
std::optional<std::string> child_label(std::string_view ds, int child_type, std::string_view child);

}  // namespace orv::ds
