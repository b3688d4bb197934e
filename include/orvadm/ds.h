/* The data-service layer: instance name triples, the configuration database
 * rows of the data services and their property descriptor tables, the
 * instance configuration files (hadsconf) of the file-based kinds, the
 * enumeration of instances and of the logical hosts that carry a data
 * service, and the data-service state.
 *
 * Field numbers of a row count from 0 here: field 0 is the text before the
 * first ':' (get_ccd_field of config.h counts that text as field 1). */
#ifndef ORVADM_DS_H
#define ORVADM_DS_H

#include <stdint.h>

#include "orvadm/cdb.h"
#include "orvadm/export.h"
#include "orvadm/records.h"

ORVADM_BEGIN_DECLS

/* ---- Name triples and parse utilities ---------------------------------- */

/* One resource found by an enumerator. Each member is an owned string or
 * null: logical host, canonical data-service type name, instance name (the
 * logical host name again in the logical-host lists). */
typedef struct full_name {
    char *lh_name;
    char *ds_name;
    char *inst_name;
} full_name_t;

/* Entries of a triple array, its null end entry included. */
#define ORVADM_FULL_NAMES_MAX 100
/* The longest full name the layer reports. A resource whose full name would
 * be longer is not reported at all: a shortened name would name another
 * resource, or none, in the queries that pass it back. */
#define ORVADM_FULL_NAME_MAX 255

/* Fills the zero-filled record from the template (id, copies of name and
 * description) and a copy of value; a "Has monitor" value of "1" or "0" is
 * reported as "Yes" or "No", a "User name/password" value only up to its
 * first '/'. Does nothing without a template or record. */
ORVADM_API void set_prop(const orvadm_prop_t *tmpl, const char *value, orvadm_prop_t *rec);

/* Turns the leading triples of a null-ended array that have an instance
 * name into resource records of the given type: name the non-null members
 * joined by '.', label a copy of the instance name. Stops at the first
 * triple without an instance name; passes over a triple whose full name
 * would exceed ORVADM_FULL_NAME_MAX. Returns 1 (a null list when nothing is
 * reported), 0 on a null argument or when memory runs out. */
ORVADM_API int set_resources(full_name_t **names, int type, orvadm_rsrc_t ***list);

/* Releases every triple up to the first null entry and nulls the entries. */
ORVADM_API void free_full_names(full_name_t **names);

/* Splits a full name at its first two dots into three non-empty parts (the
 * third may hold further dots). Returns 1 with three new strings, else 0
 * with the three references null. */
ORVADM_API int get_names(const char *full, char **first, char **second, char **third);

/* ---- Configuration database tables --------------------------------------- */

/* One entry of a property descriptor table: the row field that gives the
 * value (a negative number ends the table) and the template property. */
typedef struct ccdprop {
    int32_t field;
    orvadm_prop_t prop;
} ccdprop_t;

/* Entries a descriptor table may hold before its end entry. */
#define ORVADM_CCDPROP_MAX 199

/* A row chosen for a descriptor table: an owned copy of the row, or null
 * when none was chosen, and the table (not owned). */
typedef struct prop_val {
    char *row;
    const ccdprop_t *table;
} prop_val_t;

/* Field number index of row, the fields separated by the first character of
 * separator. Returns 1 with a new copy of the field in *field, or null for a
 * field at or beyond a trailing separator; 0 when the field does not exist
 * (then *field is left alone) or on a null argument or negative index (then
 * *field is null). */
ORVADM_API int get_row_field(const char *row, int index, const char *separator, char **field);

/* Entries before the end entry, or -1 for a null table or one of more than
 * ORVADM_CCDPROP_MAX entries. */
ORVADM_API int get_ccdprop_arr_size(const ccdprop_t *table);

ORVADM_API const ccdprop_t *get_dsinfo_prop_arr(void);
ORVADM_API const ccdprop_t *get_dsmethods_prop_arr(void);
ORVADM_API const ccdprop_t *get_net_dsmethods_prop_arr(void);
ORVADM_API const ccdprop_t *get_dsfm_prop_arr(void);
ORVADM_API const ccdprop_t *get_dsdepend_prop_arr(void);
ORVADM_API const ccdprop_t *get_dspkginfo_prop_arr(void);
ORVADM_API const ccdprop_t *get_ora_prop_arr(void);
ORVADM_API const ccdprop_t *get_syb_prop_arr(void);
ORVADM_API const ccdprop_t *get_infx_prop_arr(void);
ORVADM_API const ccdprop_t *get_news_prop_arr(void);
ORVADM_API const ccdprop_t *get_mail_prop_arr(void);
ORVADM_API const ccdprop_t *get_http_prop_arr(void);
ORVADM_API const ccdprop_t *get_dns_prop_arr(void);
ORVADM_API const ccdprop_t *get_probe_prop_arr(void);
ORVADM_API const ccdprop_t *get_mailconf_prop_arr(void);

/* Chooses the first row of key (in file order) whose field index names the
 * wanted data service (rows of the six data-service keys, compared by
 * data-service type) or instance (every other key, compared ignoring case).
 * Returns 1 with a copy of the row and the table in *choice, else 0 with
 * choice->row null. */
ORVADM_API int set_prop_val(cdb_handle_t *db, const ccdprop_t *table, const char *key, const char *wanted, int index,
                            prop_val_t *choice);

/* Releases the rows of the first count choices. A null array is accepted. */
ORVADM_API void free_prop_val(prop_val_t *choices, int count);

/* One property per table entry of every choice that has a row, in choice
 * and table order; a field the row lacks gives the empty string. Returns 1
 * with the list (empty when no choice has a row), 0 on failure. */
ORVADM_API int init_ccd_props(prop_val_t *choices, int count, orvadm_prop_t ***props);

/* Row keys of the database kinds ("HAORACLE", "HASYBASE", "HAINFORMIX")
 * and of the internet-server kinds ("NSHTTP", "NSNEWS", "NSMAIL", "DNS"),
 * by canonical type name. Return 1 with a new copy, or 0. */
ORVADM_API int get_dbms_key(const char *type, char **key);
ORVADM_API int get_ipro_key(const char *type, char **key);

/* ---- Instance configuration files -------------------------------------- */

/* Room the callers of get_dsi_conf give the path. */
#define ORVADM_DSI_CONF_PATH_MAX 101

/* The hadsconf file (as a fixed path, resolved under the installation root
 * when opened) and the property table of a file-based kind ("SAP", "LDAP",
 * "LOTUS", "TIVOLI"). path must hold ORVADM_DSI_CONF_PATH_MAX bytes.
 * Returns 1, or 0 for any other type or a null argument. */
ORVADM_API int get_dsi_conf(const char *type, char *path, const orvadm_prop_t **table, int *count);

/* The value of key in a "key = value" line. Returns 1 with a new string,
 * else 0 with nothing allocated. */
ORVADM_API int get_value(const char *line, const char *key, char **value);

/* The instances in the type's hadsconf file, all of them or those on the
 * logical host lh, as type-3 records. Returns 1 (a null list when there are
 * none), 0 on failure. */
ORVADM_API int conf_get_all_inst(const char *type, const char *lh, orvadm_rsrc_t ***list);

/* The settings of one instance of the type's hadsconf file, NAME first.
 * Returns 1 with a list (empty when the file has no such instance), 0 on
 * failure. */
ORVADM_API int init_conf_dsi_prop(const char *type, const char *inst, orvadm_prop_t ***list);

/* ---- Instance enumeration ------------------------------------------------ */

/* The instances of a data service (any name get_ds_type classifies), all of
 * them when lh is null, else those on the logical host lh. Returns 1 with a
 * list (null when there are none), 0 on failure. */
ORVADM_API int glue_get_lh_dsi(const char *ds, const char *lh, orvadm_rsrc_t ***list);

/* The logical hosts that carry a data service, as type-6 records. */
ORVADM_API int glue_get_ds_lh(const char *ds, orvadm_rsrc_t ***list);

/* The enumerators behind them, taking a canonical type name. */
ORVADM_API int ccd_get_dbms_inst(const char *type, const char *lh, orvadm_rsrc_t ***list);
ORVADM_API int ccd_get_ipro_inst(const char *type, const char *lh, orvadm_rsrc_t ***list);
ORVADM_API int ccd_get_ds_lh(const char *type, orvadm_rsrc_t ***list);
ORVADM_API int get_nfs_inst(const char *lh, orvadm_rsrc_t ***list);

/* Limits of the enumerations: instances from database rows, logical hosts,
 * instances from a hadsconf file. */
#define ORVADM_DB_INSTANCES_MAX 98
#define ORVADM_LOGICAL_HOSTS_MAX 99
#define ORVADM_CONF_INSTANCES_MAX 99

/* ---- Data-service state --------------------------------------------------- */

/* The state of a data service (any name get_ds_type classifies) from its
 * DS_STATE row: code 1 "Up" for the flag "1", code 2 "Down" for "0".
 * Returns 1 with a new record, 0 with none. */
ORVADM_API int glue_get_ds_state(const char *ds, orvadm_state_t **state);

/* "Up" for code 1, "Down" for code 2, "Unknown" for every other code; a
 * constant text. kind is not looked at. */
ORVADM_API const char *get_i18n_state_str(int kind, int code);

/* ---- Data-service properties and children ------------------------------- */

/* The 26 registration properties of a data service (any name get_ds_type
 * classifies) from its six rows; 0 when any row is missing. */
ORVADM_API int glue_get_ds_prop(const char *ds, orvadm_prop_t ***props);
/* All instances of the data service (glue_get_lh_dsi without a logical
 * host). */
ORVADM_API int glue_get_ds_children(const char *ds, orvadm_rsrc_t ***list);
/* 1 with a new label when the child (type 3, by its full name) is an
 * instance of the data service, else 0. */
ORVADM_API int glue_is_ds_child(const char *ds, int child_type, const char *child_name, char **label);

/* ---- Instance properties --------------------------------------------------- */

/* The properties of an instance (by its full name), followed by the name
 * its data service is registered under (id 7). */
ORVADM_API int glue_get_dsi_prop(const char *full, orvadm_prop_t ***props);
/* The properties of one kind: database (kind 0 Oracle, 1 Sybase, 2
 * Informix; the kind alone chooses the row key and table), news, web, DNS,
 * mail, file-based, NFS (none). inst is the instance name. */
ORVADM_API int get_dbms_prop(const char *inst, int kind, const char *key, orvadm_prop_t ***props);
ORVADM_API int get_news_prop(const char *inst, orvadm_prop_t ***props);
ORVADM_API int get_http_prop(const char *inst, orvadm_prop_t ***props);
ORVADM_API int get_dns_prop(const char *inst, orvadm_prop_t ***props);
ORVADM_API int get_mail_prop(const char *inst, orvadm_prop_t ***props);
ORVADM_API int get_dsi_conf_prop(const char *type, const char *inst, orvadm_prop_t ***props);
ORVADM_API int get_nfs_prop(const char *inst, orvadm_prop_t ***props);
/* An instance has no children: always 0. */
ORVADM_API int glue_is_dsi_child(const char *full, int child_type, const char *child_name, char **label);

/* ---- Instance state ------------------------------------------------------- */

/* The state of an instance (by its full name). Returns 1 with a new record
 * (code 6 "Unknown" for every difficulty in finding the state), 0 only for
 * a name that does not split or classify, or when memory runs out. */
ORVADM_API int glue_get_dsi_state(const char *full, orvadm_state_t **state);

/* The kinds' state queries; each allocates the record. */
ORVADM_API int get_dbms_inst_state(const char *inst, const char *type, const char *lh, orvadm_state_t **state);
ORVADM_API int get_other_inst_state(const char *inst, const char *lh, const char *ds, orvadm_state_t **state);
ORVADM_API int get_nfs_state(const char *lh, orvadm_state_t **state);

/* Fills rec: code 6 "Unknown" when ds_code is 6 or text is null, code 2
 * "Down" when ds_code is 2, else code and a copy of text. 0 without a record
 * or when the copy cannot be made. */
ORVADM_API int init_state(int ds_code, int code, const char *text, orvadm_state_t *rec);
/* Maps an NFS status text ("OK", "NOTOK", ignoring case) to rec. */
ORVADM_API int create_nfs_state(const char *text, orvadm_state_t *rec);

/* Room of the buffer of get_ip_addr. */
#define ORVADM_IP_ADDR_MAX 27
/* Copies "cluster.node.<id>.hahost" into buf (ORVADM_IP_ADDR_MAX bytes).
 * Returns 0 for a null handle or buffer, a negative id, a missing key, or
 * an address that does not fit (never a shortened address). */
ORVADM_API int get_ip_addr(cdb_handle_t *cdb, int id, char *buf);

/* ---- Logical host helpers ------------------------------------------------ */

/* The IP address (field 3 of the first "LOGIP" row whose field 4 is name)
 * as a new string, or null. Fields counted from 1 as get_ccd_field does. */
ORVADM_API char *get_ipaddr(cdb_handle_t *db, const char *name);

ORVADM_END_DECLS

#endif
