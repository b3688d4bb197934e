/* Resource records, their null-terminated lists, and the codes they carry. */
#ifndef ORVADM_RECORDS_H
#define ORVADM_RECORDS_H

#include <stdint.h>

#include "orvadm/export.h"

ORVADM_BEGIN_DECLS

/* Resource type codes: the index into the dispatch tables, passed to and
 * from Java unchanged. */
enum {
    ORVADM_TYPE_NONE = 0,
    ORVADM_TYPE_CLUSTER = 1,
    ORVADM_TYPE_DS = 2,
    ORVADM_TYPE_DS_INSTANCE = 3,
    ORVADM_TYPE_PARALLEL_SVC = 4,
    ORVADM_TYPE_CNODE = 5,
    ORVADM_TYPE_LHOST = 6,
    ORVADM_TYPE_TRANSPORT = 7,
    ORVADM_TYPE_CVM = 8,
    ORVADM_TYPE_GENERIC_9 = 9,
    ORVADM_TYPE_CVM_ACCESS = 10,
    ORVADM_TYPE_PUBLIC_NC = 11,
    ORVADM_TYPE_PRIVATE_NC = 12,
    ORVADM_TYPE_GENERIC_13 = 13,
    ORVADM_TYPE_ENDPOINT = 14,
    ORVADM_TYPE_SRVC_REPLICA = 15,
    ORVADM_TYPE_PNC_ADAPTER = 16,
    /* Slots in each dispatch table (codes 0 to 19). */
    ORVADM_TYPE_SLOTS = 20
};

/* State codes of a state record. */
enum {
    ORVADM_STATE_UP = 1,
    ORVADM_STATE_DOWN = 2,
    ORVADM_STATE_FAILED = 3,
    ORVADM_STATE_DOUBT = 5,
    ORVADM_STATE_UNKNOWN = 6
};

/* Property identifiers understood by the server; 0 marks a named property. */
enum {
    ORVADM_PROP_NAMED = 0,
    ORVADM_PROP_VOLUME_MANAGER = 1,
    ORVADM_PROP_DEFAULT_MASTER = 2,
    ORVADM_PROP_NET_IF_TYPE = 3,
    ORVADM_PROP_PRIVATE_IP = 4,
    ORVADM_PROP_PORT_HOST = 6,
    ORVADM_PROP_DS_NAME = 7,
    ORVADM_PROP_DS_PACKAGES = 8,
    ORVADM_PROP_DS_VERSION = 9,
    ORVADM_PROP_DSI_LHOST = 10,
    ORVADM_PROP_DISK_GROUPS = 12,
    ORVADM_PROP_ACTIVE_ADAPTER = 14,
    ORVADM_PROP_START_METHOD = 15,
    ORVADM_PROP_STOP_METHOD = 16,
    ORVADM_PROP_NET_START_METHOD = 17,
    ORVADM_PROP_NET_STOP_METHOD = 18,
    ORVADM_PROP_ABORT_METHOD = 19,
    ORVADM_PROP_NET_ABORT_METHOD = 20,
    ORVADM_PROP_FM_START_METHOD = 21,
    ORVADM_PROP_FM_STOP_METHOD = 22,
    ORVADM_PROP_FM_INIT_METHOD = 23,
    ORVADM_PROP_START_TIMEOUT = 26,
    ORVADM_PROP_STOP_TIMEOUT = 27,
    ORVADM_PROP_NET_START_TIMEOUT = 28,
    ORVADM_PROP_NET_STOP_TIMEOUT = 29,
    ORVADM_PROP_ABORT_TIMEOUT = 30,
    ORVADM_PROP_NET_ABORT_TIMEOUT = 31,
    ORVADM_PROP_FM_START_TIMEOUT = 32,
    ORVADM_PROP_FM_STOP_TIMEOUT = 33,
    ORVADM_PROP_FM_INIT_TIMEOUT = 34,
    ORVADM_PROP_IP_ADDRESSES = 35,
    ORVADM_PROP_HA_HOST = 37
};

/* Property record: identified (id >= 1) or named (id <= 0). Every string is
 * a separate heap copy owned by the record. */
typedef struct orvadm_prop {
    int32_t id;
    char *name;
    char *description;
    char *value;
} orvadm_prop_t;

/* State record: a state code and the text the administrator reads. */
typedef struct orvadm_state {
    int32_t code;
    char *text;
} orvadm_state_t;

/* Resource record: type code, full name (passed back by later queries) and
 * display label. */
typedef struct orvadm_rsrc {
    int32_t type;
    char *name;
    char *label;
} orvadm_rsrc_t;

/* Lists are heap arrays of record pointers ended by a null pointer. count
 * answers the number of records (0 for a null list); alloc appends n
 * zero-filled records and answers 1, or 0 when memory runs out; free releases
 * every record and the array and nulls the reference; free_struct releases
 * one record and nulls the reference. */
ORVADM_API int orvadm_get_props_count(orvadm_prop_t **list);
ORVADM_API int orvadm_alloc_props(orvadm_prop_t ***list, unsigned int n);
ORVADM_API void orvadm_free_props(orvadm_prop_t ***list);
ORVADM_API void orvadm_free_prop_struct(orvadm_prop_t **rec);

ORVADM_API int orvadm_get_states_count(orvadm_state_t **list);
ORVADM_API int orvadm_alloc_states(orvadm_state_t ***list, unsigned int n);
ORVADM_API void orvadm_free_states(orvadm_state_t ***list);
ORVADM_API void orvadm_free_state_struct(orvadm_state_t **rec);

ORVADM_API int orvadm_get_rsrcs_count(orvadm_rsrc_t **list);
ORVADM_API int orvadm_alloc_rsrcs(orvadm_rsrc_t ***list, unsigned int n);
ORVADM_API void orvadm_free_rsrcs(orvadm_rsrc_t ***list);
ORVADM_API void orvadm_free_rsrc_struct(orvadm_rsrc_t **rec);

/* 1 if bit number `bit` (0 to 8 only) of value is set, else 0. */
ORVADM_API int orvadm_is_bit_set(int value, int bit);

/* Child-type provider for the types without one of their own: a data service
 * (type 2) has children of type 3; every other type has none. Returns 1. */
ORVADM_API int orvadm_get_child_types(int type, const char *name, int *count, int *types);

ORVADM_END_DECLS

#endif
