// The C memory the library hands across its boundary, in one place: the
// record lists of the answers, owners that free them exactly once, the one
// copy of a text into a malloc'd string, and the answer "nothing to report".
// The orvadm_* record functions of orvadm/records.h wrap these.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvadm/records.h"

namespace orv {

// ---- Records and their null-terminated lists --------------------------------

// Frees one record and its texts; null is ignored.
void free_record(orvadm_prop_t *rec);
void free_record(orvadm_state_t *rec);
void free_record(orvadm_rsrc_t *rec);

// The records of a list before its terminator (0 for a null list).
template <typename T>
int list_count(T *const *list) {
    int n = 0;
    if (list != nullptr)
        while (list[n] != nullptr) ++n;
    return n;
}

// Appends n zero-filled records to *ref (a null *ref is an empty list): 1,
// or 0 when memory runs out, the list then still terminated and owned by
// *ref.
int alloc_list(orvadm_prop_t ***ref, unsigned int n);
int alloc_list(orvadm_state_t ***ref, unsigned int n);
int alloc_list(orvadm_rsrc_t ***ref, unsigned int n);

// Frees every record and the array; null is ignored.
void free_list(orvadm_prop_t **list);
void free_list(orvadm_state_t **list);
void free_list(orvadm_rsrc_t **list);

// ---- Owners --------------------------------------------------------------

struct CFree {
    void operator()(void *p) const { std::free(p); }
};
struct RecordFree {
    template <typename T>
    void operator()(T *rec) const {
        free_record(rec);
    }
};
struct ListFree {
    template <typename T>
    void operator()(T **list) const {
        free_list(list);
    }
};

// A string from malloc (a C answer or a copy), freed on scope exit.
using CStr = std::unique_ptr<char, CFree>;
// One record, freed on scope exit.
using OwnedRsrc = std::unique_ptr<orvadm_rsrc_t, RecordFree>;
using OwnedState = std::unique_ptr<orvadm_state_t, RecordFree>;
// A record list, freed with its records on scope exit.
using OwnedProps = std::unique_ptr<orvadm_prop_t *, ListFree>;
using OwnedRsrcs = std::unique_ptr<orvadm_rsrc_t *, ListFree>;
using OwnedStates = std::unique_ptr<orvadm_state_t *, ListFree>;
template <typename T>
using OwnedList = std::unique_ptr<T *, ListFree>;

// ---- Copies ---------------------------------------------------------------

// A malloc'd NUL-terminated copy of text, for a record field or a C answer;
// null when memory runs out. Never throws.
char *c_copy(std::string_view text);
inline char *c_copy(const std::string &text) { return c_copy(std::string_view(text)); }
// Null for absent (null) text, else a copy as above.
char *c_copy(const char *text);
char *c_copy(const std::optional<std::string> &text);
char *c_copy(const std::optional<std::string_view> &text);

// ---- Answers with nothing in them ----------------------------------------------

// An operation with nothing to report (no list, no record): *answer is null,
// and the call succeeded.
template <typename T>
int nothing(T **answer) {
    if (answer != nullptr) *answer = nullptr;
    return 1;
}

// An is-child answer "no": no label, 0.
inline int not_a_child(char **label) {
    if (label != nullptr) *label = nullptr;
    return 0;
}

}  // namespace orv
