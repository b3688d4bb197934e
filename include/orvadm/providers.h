/* The provider contract of the resource query bridge and the providers of
 * every resource type. Each operation returns nonzero for success and 0 for
 * failure and delivers its answer through the last argument, which the
 * bridge sets to null first; on success the bridge owns and frees it. */
#ifndef ORVADM_PROVIDERS_H
#define ORVADM_PROVIDERS_H

#include "orvadm/export.h"
#include "orvadm/records.h"

ORVADM_BEGIN_DECLS

typedef int (*orvadm_state_fn)(int type, const char *name, orvadm_state_t **state);
typedef int (*orvadm_props_fn)(int type, const char *name, orvadm_prop_t ***props);
typedef int (*orvadm_child_types_fn)(int type, const char *name, int *count, int *types);
typedef int (*orvadm_rsrcs_fn)(int type, const char *name, orvadm_rsrc_t ***list);
typedef int (*orvadm_rsrc_fn)(int type, const char *name, orvadm_rsrc_t **rsrc);
typedef int (*orvadm_is_child_fn)(int parent_type, const char *parent_name, int child_type,
                                  const char *child_name, char **label);

/* The eight list/record operations every type-specific provider offers. */
#define ORVADM_DECLARE_PROVIDER(prefix)                                                       \
    ORVADM_API int orvadm_get_##prefix##_state(int, const char *, orvadm_state_t **);          \
    ORVADM_API int orvadm_get_##prefix##_props(int, const char *, orvadm_prop_t ***);          \
    ORVADM_API int orvadm_get_##prefix##_child_types(int, const char *, int *, int *);         \
    ORVADM_API int orvadm_get_##prefix##_children(int, const char *, orvadm_rsrc_t ***);       \
    ORVADM_API int orvadm_get_##prefix##_primaries(int, const char *, orvadm_rsrc_t ***);      \
    ORVADM_API int orvadm_get_##prefix##_current_primary(int, const char *, orvadm_rsrc_t **); \
    ORVADM_API int orvadm_get_##prefix##_poss_mastered(int, const char *, orvadm_rsrc_t ***);  \
    ORVADM_API int orvadm_get_##prefix##_affiliates(int, const char *, orvadm_rsrc_t ***);

#define ORVADM_DECLARE_IS_CHILD(prefix) \
    ORVADM_API int orvadm_is_##prefix##_child(int, const char *, int, const char *, char **);

ORVADM_DECLARE_PROVIDER(cluster)
ORVADM_DECLARE_IS_CHILD(cluster)
ORVADM_DECLARE_PROVIDER(parallel_svc)
ORVADM_DECLARE_IS_CHILD(parallel_svc)
ORVADM_DECLARE_PROVIDER(cnode)
ORVADM_DECLARE_PROVIDER(lhost)
ORVADM_DECLARE_IS_CHILD(lhost)
ORVADM_DECLARE_PROVIDER(transport)
ORVADM_DECLARE_PROVIDER(cvm)
ORVADM_DECLARE_IS_CHILD(cvm)
ORVADM_DECLARE_PROVIDER(cvm_access)
ORVADM_DECLARE_IS_CHILD(cvm_access)
ORVADM_DECLARE_PROVIDER(public_nc)
ORVADM_DECLARE_IS_CHILD(public_nc)
ORVADM_DECLARE_PROVIDER(private_nc)
ORVADM_DECLARE_PROVIDER(endpoint)
ORVADM_DECLARE_PROVIDER(srvc_replica)
ORVADM_DECLARE_IS_CHILD(srvc_replica)
ORVADM_DECLARE_PROVIDER(pnc_adapter)
ORVADM_DECLARE_IS_CHILD(pnc_adapter)

/* Generic handlers of the data-service types (2, 3) and of 9 and 13. */
ORVADM_API int orvadm_get_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_affiliates(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_is_child(int, const char *, int, const char *, char **);

ORVADM_END_DECLS

#endif
