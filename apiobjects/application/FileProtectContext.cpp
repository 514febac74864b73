#include "apiobjects/application/FileProtectContext.h"

namespace scx {

namespace {
constexpr uint16_t kClassTable[] = {CFileProtectContext::kApiType, 0};
}  // namespace

void CFileProtectContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CFileProtectContext", buffer, size);
}

const uint16_t* CFileProtectContext::ClassTable() { return kClassTable; }

}  // namespace scx
