// The JNI entry points of ORVResource, bound to the library's constant
// dispatch tables: one table per query, 20 slots indexed by type code.
#include <jni.h>

#include "native/bridge.hpp"
#include "native/bridge_entries.hpp"
#include "native/jni_util.hpp"
#include "orvadm/providers.h"

namespace {

using orv::bridge::DispatchTables;

constexpr DispatchTables make_tables() {
    DispatchTables t{};
    // Types 2, 3, 9 and 13 have no provider of their own: the generic
    // data-service handlers answer them; their child types come from the
    // default child-type provider.
    for (int type : {ORVADM_TYPE_DS, ORVADM_TYPE_DS_INSTANCE, ORVADM_TYPE_GENERIC_9, ORVADM_TYPE_GENERIC_13}) {
        t.child_types[type] = orvadm_get_child_types;
    }
    return t;
}

constexpr DispatchTables kTables = make_tables();


}  // namespace

ORVADM_DEFINE_ORVRESOURCE_ENTRIES(kTables)
