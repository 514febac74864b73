#include "apiobjects/document/DocumentContext.h"

namespace scx {

namespace {
constexpr uint16_t kClassTable[] = {CDocumentContext::kApiType, CDocumentContext::kApiType, 0, 0, 0};
}  // namespace

void CDocumentContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CDocumentContext", buffer, size); }

const uint16_t* CDocumentContext::ClassTable() { return kClassTable; }

CContext* CDocumentContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // Every other child needs a document.
  return childType == kApiType ? this : nullptr;
}

}  // namespace scx
