#include "api/application/ApplicationContext.h"

#include "document/Application.h"

namespace scx {

namespace {

constexpr uint16_t kText = 3;
constexpr uint16_t kBoolean = 0x401;
constexpr uint16_t kEnum237 = 0x8641;
constexpr uint16_t kEnum111 = 0x8081;

// Help ids live in a resource module outside the library; none are known here.
// clang-format off
constexpr uint16_t kClassTable[] = {
    CApplicationContext::kApiType,
    1, 0, 0,
    84, 0, 0,
    669, 0, 0,
    332, 0, 0,
    45, 0, 0,
    165, 0, 0,
    70, 0, 0,
    217, 0, 0,
    218, 0, 0,
    31, 0, 0,
    670, 1, kEnum237, 0,
    602, 0, 0,
    602, 1, kText, 0,
    522, 0, 0,
    557, 0, 0,
    2, 0, 0,
    122, 0, 0,
    0};
// clang-format on

// Primitive 122's nine argument types are not known; they read as 0.
// clang-format off
constexpr uint16_t kPrimitiveTable[] = {
    CApplicationContext::kApiType,
    32, 1, 1, 0, 0,
    111, 2, kEnum111, 2, 0, 0,
    122, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
    251, 0, 1, 0,
    302, 0, 1, 0,
    95, 1, kText, 0, 0,
    96, 2, kText, kText, 1, 0,
    98, 0, 0, 0,
    146, 1, kText, 1, 0,
    278, 1, kText, 1, 0,
    0};
// clang-format on

// clang-format off
constexpr uint16_t kPropertyTable[] = {
    CApplicationContext::kApiType,
    237, kEnum237, kAccessReadWrite, 1, 0,
    84, 1, kAccessReadWrite, 1, 0,
    351, 1, kAccessRead, 1, 0,
    281, kText, kAccessRead, 1, 0,
    264, kBoolean, kAccessRead, 1, 0,
    553, kText, kAccessRead, 1, 0,
    713, 1, kAccessRead, 1, 0,
    714, 1, kAccessRead, 1, 0,
    310, kText, kAccessRead, 1, 0,
    183, kText, kAccessRead, 1, 0,
    254, kBoolean, kAccessRead, 1, 0,
    662, kText, kAccessRead, 1, 0,
    0};
// clang-format on

}  // namespace

void CApplicationContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CApplicationContext", buffer, size);
}

const uint16_t* CApplicationContext::ClassTable() { return kClassTable; }
const uint16_t* CApplicationContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CApplicationContext::PropertyTable() { return kPropertyTable; }

CContext* CApplicationContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // The other children are the API objects of foundries, documents,
  // preferences and the debug trace, made as those objects come.
  return childType == kApiType ? this : nullptr;
}

RequestStatus CApplicationContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  switch (operation) {
    case kOpSetProperty:
      return SetProperty(request);
    case kOpGetProperty:
      return GetProperty(request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CApplicationContext::SetProperty(CRequest& request) {
  int16_t id = 0;
  int16_t value = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (!application_) return RequestStatus::kNotMine;
  switch (id) {
    case 237:
      if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
      application_->SetStoredValue237(static_cast<uint16_t>(value));
      return RequestStatus::kDone;
    case 84:
      if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
      application_->SetTargetKind(static_cast<uint16_t>(value));
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CApplicationContext::GetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (!application_) return RequestStatus::kNotMine;
  uint16_t value = 0;
  switch (id) {
    case 84:
      value = application_->TargetKind();
      break;
    case 351:
      value = application_->HasDocumentJustRead() ? 1 : 0;
      break;
    case 237:
      value = application_->StoredValue237();
      break;
    case 713:
      value = 97;
      break;
    case 714:
      value = 0;
      break;
    default:
      // Directory paths and the library's file name come with their services.
      return RequestStatus::kNotMine;
  }
  request.AddResultShort(1);
  request.AddResultShort(static_cast<int16_t>(value));
  return RequestStatus::kDone;
}

RequestStatus CApplicationContext::AfterDescribe(CCommandStack&, CRequest& request) {
  request.AddResultShort(0);
  return RequestStatus::kDone;
}

Decision CApplicationContext::IsPrimitiveEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }
Decision CApplicationContext::IsPropertyEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }

}  // namespace scx
