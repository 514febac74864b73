// Copies into and out of a file mapping that survive the file changing under
// the view: when another process cuts the file, touching the lost pages raises
// SIGBUS, which here makes the copy answer false instead of killing the process.
#ifndef SCX_PLATFORM_MAPPEDCOPY_H
#define SCX_PLATFORM_MAPPEDCOPY_H

#include <cstddef>

namespace scx::platform {

bool CopyFromMapping(void* destination, const void* mapped, size_t n);
bool CopyToMapping(void* mapped, const void* source, size_t n);

}  // namespace scx::platform

#endif
