// The exports of the logical host provider (type 6): each asks the logical
// host's core (core/lhost.hpp) and turns its value into the C answer.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/lhost.hpp"
#include "core/provider.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/ds.h"
#include "orvadm/providers.h"
#include "util/answers.hpp"

extern "C" {

// Null arguments and a failure inside c_entry both come back as null, so the caller has one
// failure value to test. The string is a separate C copy, not memory of the database handle.
char *get_ipaddr(cdb_handle_t *db, const char *name) {
    // The return type is spelled out because one path returns nullptr and the other a char
    // pointer, two types that deduction cannot reconcile.
    return orv::c_entry(nullptr, [&]() -> char * {
        if (db == nullptr || name == nullptr) return nullptr;
        return orv::c_copy(orv::lhost::ip_address(db, name));
    });
}

int orvadm_get_lhost_state(int, const char *name, orvadm_state_t **state) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || state == nullptr) return 0;
        std::optional<orv::lhost::State> st = orv::lhost::state(name);
        // No answer from the core is a failure, not an unknown state: the call returns 0 and makes
        // no record.
        if (!st) return 0;
        return orv::make_state(state, st->code, st->text);
    });
}

int orvadm_get_lhost_props(int, const char *name, orvadm_prop_t ***props) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || props == nullptr) return 0;
        std::optional<orv::lhost::Props> found = orv::lhost::props(name);
        if (!found) return 0;
        orv::PropList list;
        // Without logical IP names the addresses are absent (sent as an empty string).
        if (!list.add(ORVADM_PROP_IP_ADDRESSES, found->ip_addresses) ||
            !list.add(ORVADM_PROP_DEFAULT_MASTER, found->default_master) ||
            !list.add(ORVADM_PROP_DISK_GROUPS, found->disk_groups))
            return 0;
        // Reached only when all three adds have succeeded, so the caller gets the full set or a 0,
        // never part of it.
        return list.hand_over(props);
    });
}

int orvadm_get_lhost_child_types(int, const char *, int *count, int *types) {
    return orv::provider::child_types(count, types, {});
}

int orvadm_get_lhost_children(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

int orvadm_get_lhost_primaries(int, const char *name, orvadm_rsrc_t ***list) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || list == nullptr) return 0;
        std::optional<std::vector<std::string>> nodes = orv::lhost::primaries(name);
        // An absent answer fails, but an empty vector does not: the loop then adds nothing and the
        // empty list is still handed over.
        if (!nodes) return 0;
        orv::RsrcList out;
        for (const std::string &node : *nodes) {
            if (!out.add(ORVADM_TYPE_CNODE, node.c_str(), nullptr)) return 0;
        }
        return out.hand_over(list, true);
    });
}

int orvadm_get_lhost_current_primary(int, const char *name, orvadm_rsrc_t **rsrc) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || rsrc == nullptr) return 0;
        *rsrc = nullptr;
        orv::lhost::CurrentMaster now = orv::lhost::current_master(name);
        // The read flag is tested before master, since an empty master means that no node masters
        // the host only if the query itself worked. After a failed read the caller's pointer is
        // already null.
        if (!now.read) return 0;
        if (!now.master) return orv::nothing(rsrc);  // no node masters it now
        return orv::make_rsrc(rsrc, ORVADM_TYPE_CNODE, *now.master, *now.master);
    });
}

int orvadm_get_lhost_poss_mastered(int, const char *, orvadm_rsrc_t ***list) { return orv::nothing(list); }

int orvadm_get_lhost_affiliates(int, const char *name, orvadm_rsrc_t ***list) {
    return orv::c_entry(0, [&] {
        if (name == nullptr || list == nullptr) return 0;
        std::optional<std::vector<orv::Rsrc>> instances = orv::lhost::affiliates(name);
        if (!instances) return 0;
        // Moving the vector out of the optional saves copying the records; instances must not be
        // used after this.
        return orv::RsrcList(std::move(*instances)).hand_over(list, true);
    });
}

// Nothing is a child of a logical host.
int orvadm_is_lhost_child(int, const char *, int, const char *, char **label) { return orv::not_a_child(label); }

}  // extern "C"
