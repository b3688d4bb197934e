// The state of a data service: switched on or off for the whole cluster, as
// its DS_STATE row of the configuration database records.
#include <cstring>

#include "core/rows.hpp"
#include "core/states.hpp"
#include "platform/message.hpp"
#include "util/answers.hpp"
#include "util/cdb_ref.hpp"
#include "util/dstype.hpp"

namespace {

using orv::ds::row_field;
using orv::ds::RowField;

constexpr const char *kDsState = "DS_STATE";
constexpr const char *kNoStateCode = "ORV:: glue_get_ds_state: ds state code is not found.\n";

}  // namespace

namespace orv::ds {

const char *state_text(int code) {
    switch (code) {
    case ORVADM_STATE_UP:
        return "Up";
    case ORVADM_STATE_DOWN:
        return "Down";
    default:
        return "Unknown";
    }
}

std::optional<State> service_state(std::string_view ds) {
    orv::Cdb db = orv::Cdb::ccd();
    if (!db) return std::nullopt;
    std::optional<std::string_view> wanted = type_of(ds);
    if (!wanted) return std::nullopt;  // no row can belong to it
    std::optional<State> answer;
    db.each(kDsState, [&](std::string_view row) {
        RowField name = row_field(row, 0);
        if (name.kind != RowField::kText || type_of(name.text) != wanted) return true;
        // The first row of the data service decides.
        RowField flag = row_field(row, 1);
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
        answer = State{code, state_text(code)};
        return false;
    });
    return answer;
}

}  // namespace orv::ds
