#include "apiobjects/document/DocumentContext.h"

namespace scx {

namespace {
constexpr uint16_t kClassTable[] = {CDocumentContext::kApiType, 0};
}  // namespace

void CDocumentContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CDocumentContext", buffer, size); }

const uint16_t* CDocumentContext::ClassTable() { return kClassTable; }

}  // namespace scx
