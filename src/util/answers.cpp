/*
 * Collects resource and property records as C++ values and turns them into C lists, or allocates a
 * single state or resource record directly. Both list builders take the same path: each add goes
 * through keep, which copies the texts and remembers a failure, and hand_over goes through build,
 * which allocates, fills and releases the list. The caller's pointer is written only once the
 * whole answer exists, so a return of 0 leaves it as it was.
 */
#include "util/answers.hpp"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace orv {

namespace {

// Appends the entry that make builds unless the builder has failed; memory
// running out fails it. False when nothing was appended.
template <typename Entry, typename Make>
bool keep(std::vector<Entry> &entries, bool &failed, Make make) {
    if (failed) return false;
    try {
        // make() runs inside the try, so running out of memory while copying a text is caught just
        // as it is when the vector grows.
        entries.push_back(make());
        return true;
    } catch (const std::bad_alloc &) {
        // The failure sticks: later adds are refused and build answers 0, so a list lacking a
        // record is never handed over.
        failed = true;
        return false;
    }
}

// Allocates the C list of the entries' records, fills each with
// fill(record, entry), and gives it to *out; the entries then live in the
// C list alone. Frees everything and answers 0 when memory runs out.
template <typename T, typename Entry, typename Fill>
int build(std::vector<Entry> &entries, bool failed, T ***out, bool leave_null_if_empty, Fill fill) {
    if (failed || out == nullptr) return 0;
    const std::size_t n = entries.size();
    if (n == 0 && leave_null_if_empty) {
        *out = nullptr;
        return 1;
    }
    T **list = nullptr;
    const bool allocated = alloc_list(&list, static_cast<unsigned int>(n)) != 0;
    OwnedList<T> owner(list);  // frees what was allocated on every failure
    if (!allocated) return 0;
    for (std::size_t i = 0; i < n; ++i) {
        // With three entries and a failed copy in the second, this returns 0 and owner frees the
        // list along with the first record's texts.
        if (!fill(list[i], entries[i])) return 0;
    }
    *out = owner.release();
    // Reached only on success; a second hand_over then sees no entries, while a failed one leaves
    // them in place.
    entries.clear();
    return 1;
}

// A text the builder keeps, absent as it came.
std::optional<std::string> owned(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

bool RsrcList::append(int type, std::optional<std::string_view> name, std::optional<std::string_view> label) {
    // The texts are copied within the lambda, not before the call, so that keep catches a failed
    // copy.
    return keep(entries_, failed_, [&] { return Entry{type, owned(name), owned(label)}; });
}

bool RsrcList::add(int type, std::string_view name, std::string_view label) { return append(type, name, label); }

bool RsrcList::add(int type, const char *name, const char *label) {
    // A string_view must not be built from a null pointer, so null becomes nullopt here; "" stays
    // a present, empty text.
    auto opt = [](const char *s) { return s ? std::optional<std::string_view>(s) : std::nullopt; };
    return append(type, opt(name), opt(label));
}

int RsrcList::hand_over(orvadm_rsrc_t ***out, bool leave_null_if_empty) {
    return build(entries_, failed_, out, leave_null_if_empty, [](orvadm_rsrc_t *r, const Entry &e) {
        r->type = e.type;
        r->name = c_copy(e.name);
        r->label = c_copy(e.label);
        // A null field is right for an absent text but means a failed copy for a present one, so
        // the two are told apart by the entry.
        return (!e.name || r->name) && (!e.label || r->label);
    });
}

bool PropList::append(int id, std::optional<std::string_view> name, std::optional<std::string_view> description,
                      std::optional<std::string_view> value) {
    return keep(entries_, failed_, [&] { return Entry{id, owned(name), owned(description), owned(value)}; });
}

bool PropList::add(int id, std::optional<std::string_view> value) {
    return append(id, std::nullopt, std::nullopt, value);
}

bool PropList::add_named(std::string_view name, std::string_view description, std::string_view value) {
    return append(ORVADM_PROP_NAMED, name, description, value);
}

int PropList::hand_over(orvadm_prop_t ***out, bool leave_null_if_empty) {
    return build(entries_, failed_, out, leave_null_if_empty, [](orvadm_prop_t *p, const Entry &e) {
        p->id = e.id;
        p->name = c_copy(e.name);
        p->description = c_copy(e.description);
        p->value = c_copy(e.value);
        return (!e.name || p->name) && (!e.description || p->description) && (!e.value || p->value);
    });
}

int make_state(orvadm_state_t **out, int code, std::string_view text) {
    if (out == nullptr) return 0;
    auto *s = static_cast<orvadm_state_t *>(std::calloc(1, sizeof(orvadm_state_t)));
    char *t = c_copy(text);
    // Both allocations are tried before either is checked; free accepts null, so one branch cleans
    // up whichever succeeded.
    if (s == nullptr || t == nullptr) {
        std::free(s);
        std::free(t);
        return 0;
    }
    s->code = code;
    s->text = t;
    *out = s;
    return 1;
}

int make_state(orvadm_state_t **out, int code) {
    if (out == nullptr) return 0;
    auto *s = static_cast<orvadm_state_t *>(std::calloc(1, sizeof(orvadm_state_t)));
    if (s == nullptr) return 0;
    // calloc has zeroed the record, so text is already null.
    s->code = code;
    *out = s;
    return 1;
}

int make_rsrc(orvadm_rsrc_t **out, int type, std::string_view name, std::string_view label) {
    if (out == nullptr) return 0;
    auto *r = static_cast<orvadm_rsrc_t *>(std::calloc(1, sizeof(orvadm_rsrc_t)));
    char *n = c_copy(name);
    char *l = c_copy(label);
    if (r == nullptr || n == nullptr || l == nullptr) {
        std::free(r);
        std::free(n);
        std::free(l);
        return 0;
    }
    r->type = type;
    r->name = n;
    r->label = l;
    *out = r;
    return 1;
}

}  // namespace orv
