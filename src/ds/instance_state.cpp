// The C functions of a data-service instance's state: by its kind (the
// database, process monitor and NFS queries) or by its full name, and the
// state records they fill.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/names.hpp"
#include "core/queries.hpp"
#include "core/states.hpp"
#include "kit/c_entry.hpp"
#include "kit/c_memory.hpp"
#include "orvadm/ds.h"
#include "platform/message.hpp"

namespace {

using orv::ds::State;

// Stores a state in rec (init_state): 0 when its text cannot be copied.
int store(const State &st, orvadm_state_t *rec) {
    char *copy = orv::c_copy(st.text);
    if (copy == nullptr) return 0;
    std::free(rec->text);
    rec->code = st.code;
    rec->text = copy;
    return 1;
}

// Runs a kind's finding for a new record; the record is handed over only
// when the finding could be stored in it.
template <typename Find>
int state_answer(orvadm_state_t **state, Find &&find, const char *out_of_memory = nullptr) {
    orv::OwnedState rec(static_cast<orvadm_state_t *>(std::calloc(1, sizeof(orvadm_state_t))));
    if (!rec) {
        if (out_of_memory != nullptr) orv::message("%s", out_of_memory);
        return 0;
    }
    if (!orv::c_entry(0, [&] { return store(find(), rec.get()); })) return 0;
    *state = rec.release();
    return 1;
}

}  // namespace

extern "C" {

int init_state(int ds_code, int code, const char *text, orvadm_state_t *rec) {
    if (rec == nullptr) return 0;
    return orv::c_entry(0, [&] { return store(orv::ds::settle(ds_code, code, orv::ds::part(text)), rec); });
}

int create_nfs_state(const char *text, orvadm_state_t *rec) {
    if (text == nullptr || rec == nullptr) return 0;
    return orv::c_entry(0, [&] { return store(orv::ds::nfs_text_state(text), rec); });
}

int get_ip_addr(cdb_handle_t *cdb, int id, char *buf) {
    if (buf == nullptr) return 0;
    return orv::c_entry(0, [&] {
        std::optional<std::string> addr = orv::ds::ha_host(cdb, id);
        // An address that does not fit is refused, never cut short.
        if (!addr || addr->size() >= ORVADM_IP_ADDR_MAX) return 0;
        const std::string &text = *addr;
        std::memcpy(buf, text.c_str(), text.size() + 1);
        return 1;
    });
}

int get_dbms_inst_state(const char *inst, const char *type, const char *lh, orvadm_state_t **state) {
    if (inst == nullptr || type == nullptr || lh == nullptr || state == nullptr) return 0;
    return state_answer(state, [&] { return orv::ds::dbms_state(inst, type, lh); });
}

int get_other_inst_state(const char *inst, const char *lh, const char *ds, orvadm_state_t **state) {
    if (inst == nullptr || lh == nullptr || ds == nullptr || state == nullptr) return 0;
    return state_answer(state, [&] { return orv::ds::other_state(inst, lh, ds); });
}

int get_nfs_state(const char *lh, orvadm_state_t **state) {
    if (lh == nullptr || state == nullptr) {
        orv::message("dsistate: get_nfs_state(): invalid input args.\n");
        return 0;
    }
    // This message has never had a line end.
    return state_answer(
        state, [&] { return orv::ds::nfs_state(lh); }, orv::ds::kNfsOutOfMemory);
}

int glue_get_dsi_state(const char *full, orvadm_state_t **state) {
    if (full == nullptr || state == nullptr) return 0;
    *state = nullptr;
    return orv::c_entry(0, [&] {
        return orv::ds::state_answer(state, orv::ds::instance_state(full), orv::ds::instance_out_of_memory(full));
    });
}

}  // extern "C"
