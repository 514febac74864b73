/*
 * Answers a host's get and set requests on one mode number that the object holds by value. Handle
 * takes just those two operations on one property id and returns kNotMine for the rest. A set
 * changes only the held copy, so whoever created the object has to read Mode() before letting it
 * go, or the change is lost.
 */
#include "apiobjects/document/RevisionContext.h"

#include "application/PropertyAnswer.h"

namespace scx {

namespace {

constexpr uint16_t kPropMode = 141;
constexpr uint16_t kTypeMode = 0x8ad1;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CRevisionContext::kApiType,
    CRevisionContext::kApiType, 0, 21967,
    0};

constexpr uint16_t kPrimitiveTable[] = {CRevisionContext::kApiType, 0};

constexpr uint16_t kPropertyTable[] = {
    CRevisionContext::kApiType,
    kPropMode, kTypeMode, kAccessReadWrite, kBlockedWhenLocked, 21242,
    0};
// clang-format on

}  // namespace

void CRevisionContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CRevisionContext", buffer, size); }

const uint16_t* CRevisionContext::ClassTable() { return kClassTable; }
const uint16_t* CRevisionContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CRevisionContext::PropertyTable() { return kPropertyTable; }

// Asking for the object's own type gives back this same object, not a new one.
CContext* CRevisionContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CRevisionContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (static_cast<uint16_t>(id) != kPropMode) return RequestStatus::kNotMine;
  if (operation == kOpGetProperty) return AnswerShort(request, static_cast<int16_t>(mode_));
  int32_t value = 0;
  // Another value keeps the mode.
  if (!ReadValueArg(request, 2, &value) || value < 0 || static_cast<uint32_t>(value) > kMostMode) {
    return RequestStatus::kFailed;
  }
  // Only 0 to 3 get here, so the cast is exact: 3 is stored, while 4 or -1 has already failed.
  mode_ = static_cast<uint32_t>(value);
  return RequestStatus::kDone;
}

}  // namespace scx
