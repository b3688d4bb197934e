// The state of a data service: switched on or off for the whole cluster, as
// its DS_STATE row of the configuration database records.
#include <cstring>

#include "ds/dsutil.hpp"
#include "orvadm/dstype.h"
#include "platform/message.hpp"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"

namespace {

constexpr const char *kDsState = "DS_STATE";
constexpr const char *kNoStateCode = "ORV:: glue_get_ds_state: ds state code is not found.\n";

}  // namespace

extern "C" {

const char *get_i18n_state_str(int kind, int code) {
    switch (code) {
        case ORVADM_STATE_UP:
            return "Up";
        case ORVADM_STATE_DOWN:
            return "Down";
        default:
            return "Unknown";
    }
}

int glue_get_ds_state(const char *ds, orvadm_state_t **state) {
    return orv::ds::guard([&] {
        if (state == nullptr) return 0;
        *state = nullptr;
        orv::Cdb db = orv::Cdb::ccd();
        if (!db) return 0;
        const char *wanted = get_ds_type(ds);
        if (wanted == nullptr) return 0;  // no row can belong to it
        int answer = 0;
        db.each(kDsState, [&](std::string_view row) {
            orv::ds::RowField name = orv::ds::row_field(row, 0);
            if (name.kind != orv::ds::RowField::kText) return true;
            const char *type = get_ds_type(std::string(name.text).c_str());
            if (type == nullptr || std::strcmp(type, wanted) != 0) return true;
            // The first row of the data service decides.
            orv::ds::RowField flag = orv::ds::row_field(row, 1);
            if (!flag.exists()) return false;
            int code = 0;
            if (flag.value() == "1") {
                code = ORVADM_STATE_UP;
            } else if (flag.value() == "0") {
                code = ORVADM_STATE_DOWN;
            } else {
                orv::message("%s", kNoStateCode);
                return false;
            }
            answer = orv::make_state(state, code, get_i18n_state_str(ORVADM_TYPE_DS, code));
            return false;
        });
        return answer;
    });
}

}  // extern "C"
