/*
 * Allocates, grows and frees the C records and strings that callers own, all with the malloc
 * family so that std::free can release them. A list is an array of record pointers ended by null,
 * and it carries no stored length. The typed alloc_list and free_list overloads share the
 * templates grow and release, which pick the matching free_record by type.
 */
#include "kit/c_memory.hpp"

#include <cstring>

namespace orv {

namespace {

template <typename T>
int grow(T ***ref, unsigned int n) {
    if (ref == nullptr) return 0;
    std::size_t m = static_cast<std::size_t>(list_count(*ref));
    // Appending 3 records to a list of 2 takes 6 slots: the new records go to 2, 3 and 4 and the
    // terminator to 5.
    std::size_t slots = m + static_cast<std::size_t>(n) + 1;
    // Grown to exactly the records it holds plus the terminator.
    T **grown = static_cast<T **>(std::realloc(*ref, slots * sizeof(T *)));
    if (grown == nullptr) {
        // The old array stays owned by the caller's reference, which still
        // points at a terminated list.
        return 0;
    }
    *ref = grown;
    // The reference is updated before this loop because realloc may have released the old array.
    // If a record cannot be allocated, those already appended stay in the list.
    for (std::size_t i = m; i < m + n; ++i) {
        grown[i] = static_cast<T *>(std::calloc(1, sizeof(T)));
        if (grown[i] == nullptr) return 0;  // still terminated at i
    }
    grown[m + n] = nullptr;
    return 1;
}

template <typename T>
void release(T **list) {
    if (list == nullptr) return;
    for (T **p = list; *p != nullptr; ++p) free_record(*p);
    std::free(list);
}

}  // namespace

// The texts must come from malloc, as c_copy's do. Fields still null from calloc are harmless to
// free.
void free_record(orvadm_prop_t *rec) {
    if (rec == nullptr) return;
    std::free(rec->name);
    std::free(rec->description);
    std::free(rec->value);
    std::free(rec);
}

void free_record(orvadm_state_t *rec) {
    if (rec == nullptr) return;
    std::free(rec->text);
    std::free(rec);
}

void free_record(orvadm_rsrc_t *rec) {
    if (rec == nullptr) return;
    std::free(rec->name);
    std::free(rec->label);
    std::free(rec);
}

int alloc_list(orvadm_prop_t ***ref, unsigned int n) { return grow(ref, n); }
int alloc_list(orvadm_state_t ***ref, unsigned int n) { return grow(ref, n); }
int alloc_list(orvadm_rsrc_t ***ref, unsigned int n) { return grow(ref, n); }

void free_list(orvadm_prop_t **list) { release(list); }
void free_list(orvadm_state_t **list) { release(list); }
void free_list(orvadm_rsrc_t **list) { release(list); }

char *c_copy(std::string_view text) {
    char *p = static_cast<char *>(std::malloc(text.size() + 1));
    if (p == nullptr) return nullptr;
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return p;
}

char *c_copy(const char *text) { return text == nullptr ? nullptr : c_copy(std::string_view(text)); }

// A null result can mean either absent text or exhausted memory; a caller that must tell them
// apart has to check the optional.
char *c_copy(const std::optional<std::string> &text) { return text ? c_copy(std::string_view(*text)) : nullptr; }

char *c_copy(const std::optional<std::string_view> &text) { return text ? c_copy(*text) : nullptr; }

}  // namespace orv
