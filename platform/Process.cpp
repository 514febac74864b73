#include "platform/Process.h"

#include <unistd.h>

namespace scx::platform {

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

}  // namespace scx::platform
