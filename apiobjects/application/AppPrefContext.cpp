#include "apiobjects/application/AppPrefContext.h"

namespace scx {

namespace {
constexpr uint16_t kClassTable[] = {CAppPrefContext::kApiType, 0};
}  // namespace

void CAppPrefContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CAppPrefContext", buffer, size); }

const uint16_t* CAppPrefContext::ClassTable() { return kClassTable; }

}  // namespace scx
