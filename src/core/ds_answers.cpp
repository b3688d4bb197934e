// The conversions of the data-service queries' values into the C answers,
// shared by the glue_* exports and the generic resource handlers.
#include <optional>
#include <string>

#include "core/queries.hpp"
#include "kit/c_memory.hpp"
#include "platform/message.hpp"
#include "util/answers.hpp"

namespace orv::ds {

int state_answer(orvadm_state_t **out, const std::optional<State> &found, const char *out_of_memory) {
    if (!found) return 0;
    if (make_state(out, found->code, found->text)) return 1;
    if (out_of_memory != nullptr) message("%s", out_of_memory);
    return 0;
}

int label_answer(char **label, const std::optional<std::string> &found) {
    if (!found) return 0;
    char *copy = c_copy(*found);
    if (copy == nullptr) return 0;
    *label = copy;
    return 1;
}

}  // namespace orv::ds
