/* The provider contract of the resource query bridge and the providers of
 * every resource type. Each operation returns nonzero for success and 0 for
 * failure and delivers its answer through the last argument, which the
 * bridge sets to null first; on success the bridge owns and frees it. */
#ifndef ORVADM_PROVIDERS_H
#define ORVADM_PROVIDERS_H

#include "orvadm/export.h"
#include "orvadm/records.h"

/* Declares six function-pointer shapes and then, for each of twelve resource types, a family of
   functions that fit them, with one generic set for the remaining types. A query carries a type
   code and a full resource name. The answer comes back as a record, a null-terminated list of
   records, or a few integers, using the structures and release functions of records.h. The code is
   also the index into the dispatch tables, so a function takes effect for the type in whose slot
   it is stored. C linkage rules out overloading, which is why the type is spelled out in each
   function name. */
ORVADM_BEGIN_DECLS

typedef int (*orvadm_state_fn)(int type, const char *name, orvadm_state_t **state);
/* The argument is the address of a list, and the list is an array of record pointers ended by
   null: three properties take four pointers, and orvadm_get_props_count answers 3. The strings in
   a record are separate heap copies that the record owns, so a provider must not store a literal
   or share one string between two fields. orvadm_free_props releases the whole answer. */
typedef int (*orvadm_props_fn)(int type, const char *name, orvadm_prop_t ***props);
/* Unlike the other shapes, this one has two outputs and hands over no heap memory. Both are plain
   int pointers, so a provider cannot return an array of its own: it writes the codes into the
   caller's array and their number into count. One child type of code 3 means *count is 1 and
   types[0] is 3. */
typedef int (*orvadm_child_types_fn)(int type, const char *name, int *count, int *types);
/* Four queries share this shape: children, primaries, possibly mastered resources and affiliates.
   The compiler therefore cannot tell when one of them is stored in the place of another. The name
   in each record is passed back by later queries, so it must be the full name, while label is only
   for display. */
typedef int (*orvadm_rsrcs_fn)(int type, const char *name, orvadm_rsrc_t ***list);
/* Answers a single record rather than a list, so it is released with orvadm_free_rsrc_struct and
   not with orvadm_free_rsrcs, which expects an array ended by null. */
typedef int (*orvadm_rsrc_fn)(int type, const char *name, orvadm_rsrc_t **rsrc);
/* Parent comes first, then child. Both pairs have the same C types, so swapped arguments still
   compile and ask the reverse question. For a data service and its instance the order is 2,
   service name, 3, instance name. The label is freed by the bridge, so it must be a heap string,
   never a literal. */
typedef int (*orvadm_is_child_fn)(int parent_type, const char *parent_name, int child_type, const char *child_name,
                                  char **label);

/* Every type-specific provider offers the same eight list/record
 * operations; the ones with an is-child test of their own declare it last. */

/* The cluster (1). */
ORVADM_API int orvadm_get_cluster_state(int, const char *, orvadm_state_t **);
/* The parameters are unnamed here and in the families below; their meaning comes from the
   function-pointer type of the same shape, in this case orvadm_props_fn. */
ORVADM_API int orvadm_get_cluster_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_cluster_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_cluster_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_cluster_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_cluster_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_cluster_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_cluster_affiliates(int, const char *, orvadm_rsrc_t ***);
/* Matches orvadm_is_child_fn, so the first two arguments describe the cluster and the next two the
   candidate child. */
ORVADM_API int orvadm_is_cluster_child(int, const char *, int, const char *, char **);

/* The parallel service (4). */
ORVADM_API int orvadm_get_parallel_svc_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_parallel_svc_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_parallel_svc_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_parallel_svc_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_parallel_svc_primaries(int, const char *, orvadm_rsrc_t ***);
/* The double pointer marks a single record; the list queries around it take a triple pointer. */
ORVADM_API int orvadm_get_parallel_svc_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_parallel_svc_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_parallel_svc_affiliates(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_is_parallel_svc_child(int, const char *, int, const char *, char **);

/* The cluster node (5). */
ORVADM_API int orvadm_get_cnode_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_cnode_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_cnode_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_cnode_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_cnode_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_cnode_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_cnode_poss_mastered(int, const char *, orvadm_rsrc_t ***);
/* This family ends here without an is-child test, as do those of types 7, 12 and 14. */
ORVADM_API int orvadm_get_cnode_affiliates(int, const char *, orvadm_rsrc_t ***);

/* The logical host (6). */
ORVADM_API int orvadm_get_lhost_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_lhost_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_lhost_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_lhost_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_lhost_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_lhost_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_lhost_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_lhost_affiliates(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_is_lhost_child(int, const char *, int, const char *, char **);

/* The SCI switch (7). */
ORVADM_API int orvadm_get_transport_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_transport_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_transport_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_transport_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_transport_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_transport_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_transport_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_transport_affiliates(int, const char *, orvadm_rsrc_t ***);

/* The volume manager (8). */
ORVADM_API int orvadm_get_cvm_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_cvm_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_cvm_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_cvm_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_cvm_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_cvm_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_cvm_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_cvm_affiliates(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_is_cvm_child(int, const char *, int, const char *, char **);

/* The volume manager's access on one node (10). */
ORVADM_API int orvadm_get_cvm_access_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_cvm_access_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_cvm_access_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_cvm_access_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_cvm_access_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_cvm_access_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_cvm_access_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_cvm_access_affiliates(int, const char *, orvadm_rsrc_t ***);
/* Type 10 has its own family, separate from type 8, so a change to one set of functions does not
   carry over to the other. */
ORVADM_API int orvadm_is_cvm_access_child(int, const char *, int, const char *, char **);

/* The public network controller (11). */
ORVADM_API int orvadm_get_public_nc_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_public_nc_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_public_nc_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_public_nc_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_public_nc_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_public_nc_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_public_nc_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_public_nc_affiliates(int, const char *, orvadm_rsrc_t ***);
/* Types 11 and 12 differ here: the public controller has its own is-child test and the private one
   does not. */
ORVADM_API int orvadm_is_public_nc_child(int, const char *, int, const char *, char **);

/* The private network controller (12). */
ORVADM_API int orvadm_get_private_nc_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_private_nc_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_private_nc_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_private_nc_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_private_nc_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_private_nc_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_private_nc_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_private_nc_affiliates(int, const char *, orvadm_rsrc_t ***);

/* The SCI switch port (14). */
ORVADM_API int orvadm_get_endpoint_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_endpoint_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_endpoint_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_endpoint_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_endpoint_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_endpoint_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_endpoint_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_endpoint_affiliates(int, const char *, orvadm_rsrc_t ***);

/* The parallel service replica (15). */
ORVADM_API int orvadm_get_srvc_replica_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_srvc_replica_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_srvc_replica_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_srvc_replica_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_srvc_replica_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_srvc_replica_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_srvc_replica_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_srvc_replica_affiliates(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_is_srvc_replica_child(int, const char *, int, const char *, char **);

/* The public network adapter (16). */
ORVADM_API int orvadm_get_pnc_adapter_state(int, const char *, orvadm_state_t **);
ORVADM_API int orvadm_get_pnc_adapter_props(int, const char *, orvadm_prop_t ***);
ORVADM_API int orvadm_get_pnc_adapter_child_types(int, const char *, int *, int *);
ORVADM_API int orvadm_get_pnc_adapter_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_pnc_adapter_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_pnc_adapter_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_pnc_adapter_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_pnc_adapter_affiliates(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_is_pnc_adapter_child(int, const char *, int, const char *, char **);

/* Generic handlers of the data-service types (2, 3) and of 9 and 13. */
ORVADM_API int orvadm_get_state(int, const char *, orvadm_state_t **);
/* One function serves several codes here, so the type argument is what tells a data service (2)
   from its instance (3). */
ORVADM_API int orvadm_get_props(int, const char *, orvadm_prop_t ***);
/* This set has no child-types function; orvadm_get_child_types in records.h has that shape and
   answers type 3 for a data service and no types for other codes. */
ORVADM_API int orvadm_get_children(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_primaries(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_current_primary(int, const char *, orvadm_rsrc_t **);
ORVADM_API int orvadm_get_poss_mastered(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_get_affiliates(int, const char *, orvadm_rsrc_t ***);
ORVADM_API int orvadm_is_child(int, const char *, int, const char *, char **);

/* Closes the brace that ORVADM_BEGIN_DECLS opens under C++. A provider declared below this line
   would get a C++ mangled name there and would not link against a C definition. */
ORVADM_END_DECLS

#endif
