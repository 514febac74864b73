#include "api/routing/DebugLog.h"

namespace scx {

// Nothing can switch logging on yet, so there is no line to write.
void CDebugLog::WriteDeselect() {}

}  // namespace scx
