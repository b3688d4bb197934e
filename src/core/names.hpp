// The names of data-service instances: a full name split into its three
// parts and joined again within the layer's limit, and the collector of name
// triples the enumerators fill, with the resource lists made from them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/queries.hpp"
#include "orvadm/ds.h"
#include "util/answers.hpp"

namespace orv::ds {

// The three parts of an instance's full name.
struct NameParts {
    std::string lh, ds, inst;
};
// Splits a full name at its first two dots into three non-empty parts (the
// third may hold further dots); nothing when it does not split so
// (get_names).
std::optional<NameParts> split_name(std::string_view full);

// The full name of a triple: its present members joined by '.', or nothing
// when it would be longer than ORVADM_FULL_NAME_MAX characters.
std::optional<std::string> full_name(Part lh, Part ds, Part inst);

// The list of a builder's records, null when it holds none; nothing when
// memory ran out.
ListAnswer<orvadm_rsrc_t> listed(RsrcList &records);

// The resource records of the leading triples of a null-ended array that
// have an instance name, as set_resources makes them.
RsrcList resources_of(full_name_t *const *names, int type);
// Releases every triple up to the first null entry and nulls the entries
// (free_full_names).
void free_triples(full_name_t **names);

// The triple array an enumerator collects into: room for
// ORVADM_FULL_NAMES_MAX entries with the null end entry, and a limit of its
// own (98 instances from rows, 99 logical hosts, 99 instances from a file).
class NameTriples {
public:
    enum class Added { kYes, kRefused, kNoMemory };

    explicit NameTriples(std::size_t limit);
    NameTriples(const NameTriples &) = delete;
    NameTriples &operator=(const NameTriples &) = delete;
    ~NameTriples() { free_triples(slots_.data()); }

    bool full() const { return count_ >= limit_; }
    std::size_t size() const { return count_; }

    // Adds a triple of copies (an absent part stays null). A triple whose
    // full name would exceed ORVADM_FULL_NAME_MAX is refused and does not
    // count against the limit; so is any triple once the limit is reached.
    Added add(Part lh, Part ds, Part inst);

    // The resource list of the triples, null when there are none.
    ListAnswer<orvadm_rsrc_t> resources(int type) const;
    int to_resources(int type, orvadm_rsrc_t ***list) const { return hand_over(resources(type), list); }

    full_name_t **data() { return slots_.data(); }

private:
    std::vector<full_name_t *> slots_;
    std::size_t count_ = 0;
    std::size_t limit_;
};

}  // namespace orv::ds
