// Marks the functions that leave the shared library. Everything else is
// hidden by the build's default visibility and by the linker's export list.
#ifndef SCX_EXPORT_H
#define SCX_EXPORT_H

#ifdef __cplusplus
#define SCX_EXTERN_C extern "C"
#else
#define SCX_EXTERN_C
#endif

#define SCX_EXPORT SCX_EXTERN_C __attribute__((visibility("default")))

#endif
