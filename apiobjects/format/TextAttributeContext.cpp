#include "apiobjects/format/TextAttributeContext.h"

namespace scx {

namespace {

// clang-format off
constexpr uint16_t kBaseClassTable[] = {
    CTextAttributeBaseContext::kApiType,
    CTextAttributeBaseContext::kApiType, 0, 0,
    0};
constexpr uint16_t kBasePrimitiveTable[] = {CTextAttributeBaseContext::kApiType, 0};
constexpr uint16_t kBasePropertyTable[] = {CTextAttributeBaseContext::kApiType, 0};

constexpr uint16_t kClassTable[] = {
    CTextAttributeContext::kApiType,
    CTextAttributeContext::kApiType, 0, 0,
    CTextAttributeBaseContext::kApiType, 0, 0,
    0};
constexpr uint16_t kPrimitiveTable[] = {CTextAttributeContext::kApiType, 0};
constexpr uint16_t kPropertyTable[] = {CTextAttributeContext::kApiType, 0};
// clang-format on

}  // namespace

CTextAttributeBaseContext::CTextAttributeBaseContext(const CTextAttributeOverride& found) : value_(found) {
  value_.GetValues(resolved_);
}

void CTextAttributeBaseContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CTextAttributeBaseContext", buffer, size);
}

const uint16_t* CTextAttributeBaseContext::ClassTable() { return kBaseClassTable; }
const uint16_t* CTextAttributeBaseContext::PrimitiveTable() { return kBasePrimitiveTable; }
const uint16_t* CTextAttributeBaseContext::PropertyTable() { return kBasePropertyTable; }

CContext* CTextAttributeBaseContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CTextAttributeBaseContext::Handle(uint16_t, CCommandStack&, CRequest&) { return RequestStatus::kNotMine; }

void CTextAttributeContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CTextAttributeContext", buffer, size);
}

const uint16_t* CTextAttributeContext::ClassTable() { return kClassTable; }
const uint16_t* CTextAttributeContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CTextAttributeContext::PropertyTable() { return kPropertyTable; }

CContext* CTextAttributeContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType || childType == CTextAttributeBaseContext::kApiType ? this : nullptr;
}

}  // namespace scx
