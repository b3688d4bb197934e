/* Reader of the configuration database file format: key/value lines,
 * comments and whole-value references to other keys. */
#ifndef ORVADM_CDB_H
#define ORVADM_CDB_H

#include <stdint.h>

#include "orvadm/export.h"

ORVADM_BEGIN_DECLS

#define CDB_OPEN_TAG 0x81828384u
#define CDB_LINE_MAX 2048

/* Result codes of cdbmatch, cdbnmatch and cdbread. */
enum {
    CDB_OK = 0,
    CDB_NOMATCH = 1,
    CDB_NOMEM = 2,
    CDB_BADHANDLE = 3,
    CDB_RECURSIVE = 4,
    CDB_DANGLING = 5,
    CDB_SYNTAX = 6
};

/* A handle comes from cdbopen only: the reader keeps its read-ahead block
 * behind this struct. The position is the descriptor's file offset, which
 * every operation leaves just after the last line it took. */
typedef struct cdb_handle {
    uint32_t tag; /* CDB_OPEN_TAG while open */
    int fd;       /* read-only descriptor; its offset is the position */
    char *line;   /* CDB_LINE_MAX bytes and a NUL: the current line */
    int cursor;   /* parse position in line */
} cdb_handle_t;

ORVADM_API cdb_handle_t *cdbopen(const char *path);
ORVADM_API void cdbclose(cdb_handle_t *handle);
ORVADM_API int cdbmatch(cdb_handle_t *handle, const char *key, char **value);
ORVADM_API int cdbnmatch(cdb_handle_t *handle, const char *key, char **value);
ORVADM_API int cdbread(cdb_handle_t *handle, char **key, char **value);
ORVADM_API void cdb_perror(int code, const char *prefix);
ORVADM_API const char *cdb_sperrno(int code);

ORVADM_END_DECLS

#endif
