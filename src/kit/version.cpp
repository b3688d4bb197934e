// The library's version: one number, given by the build (the project's
// version), shared with the console's jar and the package.
#include "orvadm/version.h"

#ifndef ORVADM_VERSION_STRING
#error "the build names the version: ORVADM_VERSION_STRING"
#endif

extern "C" const char *orvadm_version(void) { return ORVADM_VERSION_STRING; }
