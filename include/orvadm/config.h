/* Access to the cluster's configuration files: the cluster name, the
 * cluster configuration file, rows and fields of the configuration
 * database, and node names and numbers. */
#ifndef ORVADM_CONFIG_H
#define ORVADM_CONFIG_H

#include "orvadm/cdb.h"
#include "orvadm/export.h"

ORVADM_BEGIN_DECLS

ORVADM_API char *get_local_cluster_name(void);
ORVADM_API cdb_handle_t *get_cdb(void);
ORVADM_API char *get_ccd_field(const char *row, int n);
ORVADM_API char *get_ccd_row(cdb_handle_t *handle, const char *key, const char *match, int n);
ORVADM_API char *get_gui_readable_list(const char *list);
/* buffer must hold at least 257 bytes. */
ORVADM_API int GetLocalNodeName(char *buffer);
ORVADM_API int GetNodeID(cdb_handle_t *handle, const char *hostname);

ORVADM_END_DECLS

#endif
