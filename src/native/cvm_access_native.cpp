// The volume manager's access on one node (type 10): always up, with no
// properties and no children.
#include "native/net_common.hpp"
#include "orvadm/providers.h"
#include "util/answers.hpp"

extern "C" {

int orvadm_get_cvm_access_state(int, const char *, orvadm_state_t **state) {
    return orv::make_state(state, ORVADM_STATE_UP, "Up");
}

ORV_NET_NO_PROPS(cvm_access)
ORV_NET_NO_CHILDREN(cvm_access)
ORV_NET_NO_RELATIONS(cvm_access)
ORV_NET_NO_IS_CHILD(cvm_access)

}  // extern "C"
