#include "apiobjects/application/FoundryContext.h"

namespace scx {

namespace {
constexpr uint16_t kClassTable[] = {CFoundryContext::kApiType, 0};
}  // namespace

void CFoundryContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFoundryContext", buffer, size); }

const uint16_t* CFoundryContext::ClassTable() { return kClassTable; }

}  // namespace scx
