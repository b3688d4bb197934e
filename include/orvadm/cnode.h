/* Node membership, the local cluster framework, and a node's adapter
 * failover groups: the queries the cluster node provider and the cluster
 * manager entry are built on. */
#ifndef ORVADM_CNODE_H
#define ORVADM_CNODE_H

#include "orvadm/export.h"

ORVADM_BEGIN_DECLS

/* Membership status set by GetNodeStatus (state codes). */
enum { ORVADM_MEMBER = 1, ORVADM_NOT_MEMBER = 2, ORVADM_MEMBERSHIP_UNKNOWN = 6 };

/* Runs the node status command on this node and sets *status to the
 * membership of the node with this name and node id as this node sees it.
 * Returns 1 when the command ran and its output was read; 0 (status left
 * as it was) when this node's name cannot be read or the command is missing,
 * not executable or cannot be started. */
ORVADM_API int GetNodeStatus(const char *node_name, int node_id, int *status);

/* 1 when the node status command, bounded to 3 seconds by waitcap, ended
 * normally with exit status 0: the local cluster framework answers. */
ORVADM_API int GetClusterNodeState(void);

/* Size of the group list buffer of GetAFGGroups. */
#define ORVADM_AFG_LIST_SIZE 1024

/* Appends the node's adapter failover groups, each followed by ",", to the
 * caller's buffer of ORVADM_AFG_LIST_SIZE bytes (empty on entry), from the
 * adapter monitor's list report, run locally for this node and through rsh
 * for another. Returns 1 when the monitor ran and its report was read; 0
 * otherwise, and also when the list would not fit the buffer (the buffer
 * then holds the empty string). */
ORVADM_API int GetAFGGroups(const char *node_name, char *group_list);

ORVADM_END_DECLS

#endif
