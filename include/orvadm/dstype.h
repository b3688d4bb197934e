/* The canonical data-service type names and the classifier that finds one
 * in any name. */
#ifndef ORVADM_DSTYPE_H
#define ORVADM_DSTYPE_H

#include "orvadm/export.h"

ORVADM_BEGIN_DECLS

#define ORVADM_DS_TYPE_COUNT 15

typedef struct ds_type {
    int code;
    const char *name;
} ds_type_t;

/* The fifteen canonical names; the order is the classifier's tie-break. */
ORVADM_API extern const ds_type_t ds_types[ORVADM_DS_TYPE_COUNT];

/* The canonical type name that occurs (ignoring case) anywhere in name, the
 * earliest in the table when several do, or null. The result is the table's
 * own constant string: never release it. */
ORVADM_API const char *get_ds_type(const char *name);

/* Allocates an upper-case copy of source into *copy and returns 1; returns
 * 0 with *copy null when memory runs out. The caller frees the copy. */
ORVADM_API int str_toupper(const char *source, char **copy);

ORVADM_END_DECLS

#endif
