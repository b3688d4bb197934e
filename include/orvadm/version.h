/* The version of liborvadm. */
#ifndef ORVADM_VERSION_H
#define ORVADM_VERSION_H

#include "orvadm/export.h"

ORVADM_BEGIN_DECLS

/* The library's version, "MAJOR.MINOR.PATCH", the same as the console's
 * and the package's: a constant string; never release it. */
ORVADM_API const char *orvadm_version(void);

ORVADM_END_DECLS

#endif
