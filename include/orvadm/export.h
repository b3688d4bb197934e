/* Symbol export and C linkage for the public headers of liborvadm. */
#ifndef ORVADM_EXPORT_H
#define ORVADM_EXPORT_H

/* The library is built with hidden visibility; only what is marked here is
 * exported from liborvadm.so.1. */
#define ORVADM_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define ORVADM_BEGIN_DECLS extern "C" {
#define ORVADM_END_DECLS }
#else
#define ORVADM_BEGIN_DECLS
#define ORVADM_END_DECLS
#endif

#endif
