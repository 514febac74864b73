#include "apiobjects/format/FontContext.h"

namespace scx {

namespace {

// clang-format off
constexpr uint16_t kBaseClassTable[] = {
    CFontBaseContext::kApiType,
    CFontBaseContext::kApiType, 0, 0,
    0};

constexpr uint16_t kClassTable[] = {
    CFontContext::kApiType,
    CFontContext::kApiType, 0, 0,
    CFontBaseContext::kApiType, 0, 0,
    0};

constexpr uint16_t kClassTable2[] = {
    CFontContext2::kApiType,
    CFontContext2::kApiType, 0, 0,
    CFontBaseContext::kApiType, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {CFontBaseContext::kApiType, 0};
constexpr uint16_t kPropertyTable[] = {CFontBaseContext::kApiType, 0};
// clang-format on

}  // namespace

CFontBaseContext::CFontBaseContext(const CFontInfo& resolved, const CFontOverride* found)
    : resolved_(resolved), hasFound_(found != nullptr) {
  if (found) found_ = *found;
}

void CFontBaseContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFontBaseContext", buffer, size); }

const uint16_t* CFontBaseContext::ClassTable() { return kBaseClassTable; }
const uint16_t* CFontBaseContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CFontBaseContext::PropertyTable() { return kPropertyTable; }

CContext* CFontBaseContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // The family's type, or the member's own (its class table's head).
  return childType == kApiType || childType == ClassTable()[0] ? this : nullptr;
}

RequestStatus CFontBaseContext::Handle(uint16_t, CCommandStack&, CRequest&) { return RequestStatus::kNotMine; }

void CFontContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFontContext", buffer, size); }

const uint16_t* CFontContext::ClassTable() { return kClassTable; }

void CFontContext2::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFontContext2", buffer, size); }

const uint16_t* CFontContext2::ClassTable() { return kClassTable2; }

}  // namespace scx
