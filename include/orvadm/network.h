/* Functions that the network and interconnect providers share: splitting a
 * per-node name, the private interconnects of a node and their status, and
 * the SCI switches and ports. Each returns 1 when it could do its work and
 * 0 otherwise, except where noted. */
#ifndef ORVADM_NETWORK_H
#define ORVADM_NETWORK_H

#include "orvadm/cdb.h"
#include "orvadm/export.h"
#include "orvadm/records.h"

ORVADM_BEGIN_DECLS

/* Size of the node, interface and host buffers below. */
#define ORVADM_NAME_BUFFER 1024
/* Size of the interconnect status buffer: 49 characters and a NUL. */
#define ORVADM_IC_STATUS_BUFFER 50

/* Splits node.interface at the first '.' into two buffers of
 * ORVADM_NAME_BUFFER bytes. 0 for a null name, a name without '.', or a
 * name that does not fit the buffers (nothing is written then). */
ORVADM_API int SplitResourceName(const char *name, char *node, char *interface_name);

/* The position of the interface among "cluster.node.<n>.if.<i>" of the node
 * in the open cluster configuration file, or -1. */
ORVADM_API int GetInterconnectID(cdb_handle_t *handle, const char *node, const char *interface_name);

/* Runs the node status command on the node (locally, or through the remote
 * shell on its HA host address) and copies the status text of interconnect
 * 0 or 1 into a buffer of ORVADM_IC_STATUS_BUFFER bytes (empty when no line
 * names it). 0 for another interconnect number or when the command cannot
 * run. */
ORVADM_API int GetInterconnectStatus(const char *node, int interconnect, char *status);

/* 1 for the SCI switch names "0" and "1", else 0. */
ORVADM_API int ValidSCISwitchName(const char *name);

/* Sets the state to code 1, "SCI port operational", when a cluster member
 * reports the port's link up; leaves it as it was otherwise. */
ORVADM_API int GetPortStatus(int switch_id, int port_id, orvadm_state_t *state);

/* Copies the name of the host attached to the port into a buffer of
 * ORVADM_NAME_BUFFER bytes (cut to fit), leaving it as it was when no host
 * is found. */
ORVADM_API int GetPortInfo(int switch_id, int port_id, char *host);

ORVADM_END_DECLS

#endif
