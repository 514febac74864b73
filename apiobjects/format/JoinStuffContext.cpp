/*
 * Reads and writes the six properties of a line join setting held in join_. A get answers straight
 * from the member, and a set checks the property id, reads the value and calls the matching
 * setter. There is no fallback to a base class: whatever is not served here is returned as
 * kNotMine.
 */
#include "apiobjects/format/JoinStuffContext.h"

#include "application/PropertyAnswer.h"

namespace scx {

namespace {

constexpr uint16_t kPropKind = 42;
// Despite the two names, 11 and 12 stand for the first and second widths of join_.
constexpr uint16_t kPropWidth = 11;
constexpr uint16_t kPropHeight = 12;
constexpr uint16_t kPropValue = 135;
constexpr uint16_t kPropPreset = 268;
constexpr uint16_t kPropSides = 157;

constexpr uint16_t kTypeKind = 0x8621;
constexpr uint16_t kTypeMeasurement = 0x1002;
constexpr uint16_t kTypeShort = 1;
constexpr uint16_t kTypePreset = 0x8611;
constexpr uint16_t kTypeSides = 0x8601;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CJoinStuffContext::kApiType,
    CJoinStuffContext::kApiType, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {CJoinStuffContext::kApiType, 0};

// Each row carries kBlockedWhenLocked after the access right. Handle has no lock test of its own,
// so the condition is stated only here.
constexpr uint16_t kPropertyTable[] = {
    CJoinStuffContext::kApiType,
    kPropKind, kTypeKind, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropWidth, kTypeMeasurement, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropHeight, kTypeMeasurement, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropValue, kTypeShort, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropPreset, kTypePreset, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropSides, kTypeSides, kAccessReadWrite, kBlockedWhenLocked, 0,
    0};
// clang-format on

}  // namespace

void CJoinStuffContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CJoinStuffContext", buffer, size); }

const uint16_t* CJoinStuffContext::ClassTable() { return kClassTable; }
const uint16_t* CJoinStuffContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CJoinStuffContext::PropertyTable() { return kPropertyTable; }

// The object is its own child under its own type, and nothing new is allocated.
CContext* CJoinStuffContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CJoinStuffContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  if (operation == kOpGetProperty) {
    switch (property) {
      case kPropKind:
        return AnswerShort(request, static_cast<int16_t>(join_.GetKind()));
      case kPropWidth:
        return AnswerLong(request, join_.GetFirstWidth());
      case kPropHeight:
        return AnswerLong(request, join_.GetSecondWidth());
      case kPropValue:
        return AnswerShort(request, join_.GetFirstWord());
      case kPropPreset:
        return AnswerShort(request, join_.HasPresetFlag() ? 1 : 0);
      case kPropSides:
        return AnswerShort(request, static_cast<int16_t>(join_.GetSideMask()));
      default:
        return RequestStatus::kNotMine;
    }
  }
  // Unknown ids leave before the value is read, so they give kNotMine even when the value is
  // missing. A property added to this test also needs its own case below, because the default
  // there writes the side mask.
  if (property != kPropKind && property != kPropWidth && property != kPropHeight && property != kPropValue &&
      property != kPropPreset && property != kPropSides) {
    return RequestStatus::kNotMine;
  }
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  switch (property) {
    case kPropKind:
      join_.SetKind(static_cast<uint16_t>(value));
      break;
    case kPropWidth:
      // The setter takes both widths, so the one not being changed is read back and passed again.
      // With widths 10 and 20, setting property 11 to 15 gives 15 and 20.
      join_.SetWidths(value, join_.GetSecondWidth());
      break;
    case kPropHeight:
      join_.SetWidths(join_.GetFirstWidth(), value);
      break;
    case kPropValue:
      join_.SetFirstWord(static_cast<int16_t>(value));
      break;
    case kPropPreset:
      // Only 1 turns the flag on; 0, 2 or a negative value turns it off.
      join_.SetPresetFlag(value == 1 ? 1 : 0);
      break;
    default:
      // Reached by kPropSides alone, as the test above has let no other id through.
      join_.SetSideMask(static_cast<uint16_t>(value));
      break;
  }
  return RequestStatus::kDone;
}

}  // namespace scx
