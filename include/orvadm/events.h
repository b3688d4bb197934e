/* Cluster events: the event map table and its lookup, and the port and
 * node name lookups of the event decoder.
 *
 * The JNI entry points of the Java class
 * com.quoin.orv.admin.server.event.SyslogManager (openSyslog, readSyslog,
 * initSyslogRE, freeSyslogRE, decodeSyslog) are exported under the names
 * the JNI standard derives from the class and method; Java binds them, so
 * they are not declared here. */
#ifndef ORVADM_EVENTS_H
#define ORVADM_EVENTS_H

#include "orvadm/export.h"

ORVADM_BEGIN_DECLS

/* Slots of the event map table. */
#define ORVADM_SYSLOG_RE_SLOTS 1000

/* One event map entry. Every field is owned by the record; the compiled
 * pattern is one block from malloc. */
typedef struct SyslogRE {
    char *sType;       /* message id: "<field 1>.<field 2>" */
    char *sRE;         /* the pattern as written in the map */
    char *pCompiledRE; /* the compiled pattern */
} SyslogRE;

/* The loaded entries in file order; a slot whose pattern did not compile
 * is null. Slots 0 to nSyslogRECount - 1 are in use. */
ORVADM_API extern SyslogRE *tSyslogRE[ORVADM_SYSLOG_RE_SLOTS];
ORVADM_API extern int nSyslogRECount;

/* The first entry of table (slots 0 to nSyslogRECount - 1, empty slots
 * passed over) whose sType equals type exactly, or null. The table is
 * searched as it stands: records stored into tSyslogRE or taken out of it
 * after a load are found or passed over as a scan would. A record's sType
 * is read when the record is put into its slot: to give a slot another id,
 * store another record there.
 *
 * initSyslogRE and freeSyslogRE wait for every lookup and decode in
 * progress, and decodes wait for them; a decode while the map is released
 * finds no entry. */
ORVADM_API SyslogRE *getRE(SyslogRE *const *table, const char *type);

/* The SCI port ("<switch>.<port>") that the adapter with this instance
 * number is attached to. Returns 1 and a malloc'd name in *port_name, or 0
 * with *port_name null. */
ORVADM_API int getPortName1(const char *adapter, char **port_name);

/* The port of switch switch_id that the node with this id is attached to,
 * found by the node's host name. Returns 1 and a malloc'd name in
 * *port_name, or 0 with *port_name null. */
ORVADM_API int getPortName2(const char *switch_id, const char *node_id, char **port_name);

/* The host name of the node with this id in the cluster configuration file,
 * malloc'd (the caller frees it), or null. */
ORVADM_API char *getNodeNameFromId(const char *node_id);

ORVADM_END_DECLS

#endif
