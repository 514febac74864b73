// The running process, by the id the system gives it.
#ifndef SCX_PLATFORM_PROCESS_H
#define SCX_PLATFORM_PROCESS_H

#include <cstdint>

namespace scx::platform {

uint32_t CurrentProcessId();

}  // namespace scx::platform

#endif
