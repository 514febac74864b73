/*
 * Answers get and set requests for a use-when condition, working on the private copy taken by the
 * constructor. Handle screens the property id, reads the new value for a set, and passes on to
 * GetProperty or SetProperty, which translate between the host's small codes and the bits of
 * condition_.flags. Edits stay in the copy until the layout's object fetches it through
 * Condition(). There are no primitives, so any operation other than get and set is answered as not
 * mine.
 */
#include "apiobjects/format/UseWhenContext.h"

#include "application/PropertyAnswer.h"

namespace scx {

namespace {

constexpr uint16_t kTypeKind = 0x8201;
constexpr uint16_t kTypeOption = 0x8C41;
constexpr uint16_t kTypeShort = 1;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CUseWhenContext::kApiType,
    CUseWhenContext::kApiType, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {CUseWhenContext::kApiType, 0};

// Each row is id, type, access, lock flag, 0. The lock flag is 0 here, where the value families
// put kBlockedWhenLocked.
constexpr uint16_t kPropertyTable[] = {
    CUseWhenContext::kApiType,
    CUseWhenContext::kPropKind, kTypeKind, kAccessReadWrite, 0, 0,
    CUseWhenContext::kPropOption, kTypeOption, kAccessReadWrite, 0, 0,
    CUseWhenContext::kPropPage, kTypeShort, kAccessReadWrite, 0, 0,
    0};
// clang-format on

// The host's kind codes, in the order a condition with several kind bits
// is read: always, equal, at least, not equal, even, odd.
struct KindCode {
  uint16_t bit;
  int16_t code;
};
constexpr KindCode kKindCodes[] = {
    {CUseWhen::kAlways, 0},   {CUseWhen::kEqual, 1}, {CUseWhen::kAtLeast, 5},
    {CUseWhen::kNotEqual, 2}, {CUseWhen::kEven, 3},  {CUseWhen::kOdd, 4},
};

// Option choices 2 to 4 are one bit each of bits 6 to 8; none set is 1.
constexpr uint16_t kOptionBit[] = {0, 0x40, 0x80, 0x100};

}  // namespace

void CUseWhenContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CUseWhenContext", buffer, size); }

const uint16_t* CUseWhenContext::ClassTable() { return kClassTable; }
const uint16_t* CUseWhenContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CUseWhenContext::PropertyTable() { return kPropertyTable; }

CContext* CUseWhenContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

// An unknown id is turned away before the value argument is read, so it yields not mine even when
// that argument is missing. An unreadable value fails with the condition untouched.
RequestStatus CUseWhenContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  if (property != kPropKind && property != kPropOption && property != kPropPage) return RequestStatus::kNotMine;
  if (operation == kOpGetProperty) return GetProperty(property, request);
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  return SetProperty(property, value);
}

RequestStatus CUseWhenContext::GetProperty(uint16_t id, CRequest& request) const {
  const uint16_t flags = condition_.flags;
  if (id == kPropPage) return AnswerShort(request, static_cast<int16_t>(condition_.value));
  if (id == kPropKind) {
    // The first matching row wins: with the equal and at-least bits both set and kAlways clear,
    // the answer is 1, not 5.
    for (const KindCode& kind : kKindCodes) {
      if (flags & kind.bit) return AnswerShort(request, kind.code);
    }
    return AnswerShort(request, 0);
  }
  for (int16_t choice = 2; choice <= 4; ++choice) {
    if (flags & kOptionBit[choice - 1]) return AnswerShort(request, choice);
  }
  return AnswerShort(request, 1);
}

RequestStatus CUseWhenContext::SetProperty(uint16_t id, int32_t value) {
  switch (id) {
    case kPropKind:
      // These codes must stay the inverse of kKindCodes. An unlisted code fails and leaves the
      // condition as it was.
      switch (value) {
        case 0:
          condition_.SetAlways();
          break;
        case 1:
          condition_.SetEqual();
          break;
        case 2:
          condition_.SetNotEqual();
          break;
        case 3:
          condition_.SetEven();
          break;
        case 4:
          condition_.SetOdd();
          break;
        case 5:
          condition_.SetAtLeast();
          break;
        default:
          return RequestStatus::kFailed;
      }
      return RequestStatus::kDone;
    case kPropOption:
      // The range check also guards the index into kOptionBit below.
      if (value < 1 || value > 4) return RequestStatus::kFailed;
      // The old choice is cleared first, so choices do not pile up, and the word's other bits
      // stay. Choice 3 adds 0x80; choice 1 adds nothing.
      condition_.flags = static_cast<uint16_t>((condition_.flags & ~CUseWhen::kOptionBits) | kOptionBit[value - 1]);
      return RequestStatus::kDone;
    default:
      // Page 0 keeps the page number.
      if (value != 0) condition_.value = static_cast<uint16_t>(value);
      return RequestStatus::kDone;
  }
}

}  // namespace scx
