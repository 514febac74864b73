/*
 * Reads and writes one sort key of a document through property requests. The base class does the
 * work in a single Handle for get and set, while the three derived classes supply the key index,
 * the debug name and the class table. Key() finds the record again for each request, so changes
 * land in the document's own sort options and no copy is kept here. Three switches and a choice
 * share one flags word, which the small bit helpers take apart and put together.
 */
#include "apiobjects/document/info/SortKeyContext.h"

#include "application/PropertyAnswer.h"
#include "document/divisions/Document.h"
#include "document/info/SortOptions.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kPropValue = 329;
constexpr uint16_t kPropFirstSwitch = 151;
constexpr uint16_t kPropSecondSwitch = 159;
constexpr uint16_t kPropChoice = 38;
constexpr uint16_t kPropSecondValue = 142;
constexpr uint16_t kPropThirdSwitch = 195;

// Bits 0 and 1 are shown inverted; bits 2 to 4 are one choice of three.
constexpr uint16_t kFirstSwitch = 0x1;
constexpr uint16_t kSecondSwitch = 0x2;
constexpr uint16_t kChoiceShift = 2;
// 0x7 shifted by 2 is 0x1C, the mask over bits 2, 3 and 4.
constexpr uint16_t kChoiceBits = 0x7 << kChoiceShift;
// Answered when none of the three bits is set, and also the upper limit of the range: 1 to 3 have
// a bit, 4 has none.
constexpr uint16_t kNoChoice = 4;
constexpr uint16_t kThirdSwitch = 0x20;

// clang-format off
constexpr uint16_t kPropertyTable[] = {
    CSortKeyBaseContext::kApiType,
    kPropValue, kValueShort, kAccessReadWrite, kLocked, 22017,
    kPropFirstSwitch, 0x8bd1, kAccessReadWrite, kLocked, 22018,
    kPropSecondSwitch, 0x8bb1, kAccessReadWrite, kLocked, 22019,
    kPropChoice, 0x8be1, kAccessReadWrite, kLocked, 22020,
    kPropSecondValue, kValueShort, kAccessReadWrite, kLocked, 22021,
    kPropThirdSwitch, kTypeBoolean, kAccessReadWrite, kLocked, 22022,
    0};

// Each key has a class table that opens with its own type, while all three share kPropertyTable.
constexpr uint16_t kKey1ClassTable[] = {
    CSortKey1Context::kChildApiType,
    CSortKey1Context::kChildApiType, 0, 22015,
    CSortKeyBaseContext::kApiType, 0, 22519,
    0};
constexpr uint16_t kKey2ClassTable[] = {
    CSortKey2Context::kChildApiType,
    CSortKey2Context::kChildApiType, 0, 22023,
    CSortKeyBaseContext::kApiType, 0, 22519,
    0};
constexpr uint16_t kKey3ClassTable[] = {
    CSortKey3Context::kChildApiType,
    CSortKey3Context::kChildApiType, 0, 22024,
    CSortKeyBaseContext::kApiType, 0, 22519,
    0};
// clang-format on

// 1, 2 or 3 for the first of bits 2 to 4 that is set; 4 for none.
int16_t ChoiceOf(uint16_t flags) {
  // Choice 1 tests 0x4, choice 2 tests 0x8 and choice 3 tests 0x10. With flags 0x18 two bits are
  // set and the lower one wins, so the answer is 2.
  for (uint16_t choice = 1; choice < kNoChoice; ++choice) {
    if (flags & (1u << (kChoiceShift + choice - 1))) return static_cast<int16_t>(choice);
  }
  return kNoChoice;
}

uint16_t WithChoice(uint16_t flags, int32_t choice) {
  // The old choice is cleared first, so at most one of the three bits is set afterwards. Flags
  // 0x25 with choice 3 become 0x21 and then 0x31. A choice outside 1 to 3 leaves none set, so
  // writing back the 4 that ChoiceOf gives for none changes nothing.
  auto cleared = static_cast<uint16_t>(flags & ~kChoiceBits);
  if (choice < 1 || choice >= kNoChoice) return cleared;
  return static_cast<uint16_t>(cleared | (1u << (kChoiceShift + choice - 1)));
}

uint16_t WithBit(uint16_t flags, uint16_t bit, bool on) {
  return on ? static_cast<uint16_t>(flags | bit) : static_cast<uint16_t>(flags & ~bit);
}

}  // namespace

// Null when there is no document, no sort options or no key at this index. The pointer leads into
// the options record, so it is fetched for each request and not stored.
SortKey* CSortKeyBaseContext::Key() const {
  CDocument* document = CDocument::FromRef(document_);
  SortOptions* options = document ? document->GetSortOptions() : nullptr;
  return options && index_ < options->keys.size() ? &options->keys[index_] : nullptr;
}

const uint16_t* CSortKeyBaseContext::KeyPropertyTable() { return kPropertyTable; }

void CSortKeyBaseContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CSortKeyBaseContext", buffer, size);
}

RequestStatus CSortKeyBaseContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  SortKey* key = Key();
  if (!key) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  if (operation == kOpGetProperty) {
    switch (property) {
      case kPropValue:
        return AnswerShort(request, static_cast<int16_t>(key->value));
      case kPropSecondValue:
        return AnswerShort(request, static_cast<int16_t>(key->secondValue));
      case kPropFirstSwitch:
        // With flags 0x21 the first switch answers 0, the second 1 and the third 1.
        return AnswerShort(request, (key->flags & kFirstSwitch) ? 0 : 1);
      case kPropSecondSwitch:
        return AnswerShort(request, (key->flags & kSecondSwitch) ? 0 : 1);
      case kPropThirdSwitch:
        return AnswerShort(request, (key->flags & kThirdSwitch) ? 1 : 0);
      case kPropChoice:
        return AnswerShort(request, ChoiceOf(key->flags));
      default:
        return RequestStatus::kNotMine;
    }
  }
  int32_t value = 0;
  // This pass only sorts out unknown properties before the value is read, so they answer kNotMine
  // and not kFailed.
  switch (property) {
    case kPropValue:
    case kPropSecondValue:
    case kPropFirstSwitch:
    case kPropSecondSwitch:
    case kPropThirdSwitch:
    case kPropChoice:
      if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
      break;
    default:
      return RequestStatus::kNotMine;
  }
  switch (property) {
    case kPropValue:
      // Only the low 16 bits are kept, so 65537 is stored as 1. A stored 40000 is later answered
      // as -25536, because answers are signed.
      key->value = static_cast<uint16_t>(value);
      break;
    case kPropSecondValue:
      key->secondValue = static_cast<uint16_t>(value);
      break;
    case kPropFirstSwitch:
      // Zero sets the bit, the mirror of the reading side, so a switch written as on also reads as
      // on.
      key->flags = WithBit(key->flags, kFirstSwitch, value == 0);
      break;
    case kPropSecondSwitch:
      key->flags = WithBit(key->flags, kSecondSwitch, value == 0);
      break;
    case kPropThirdSwitch:
      key->flags = WithBit(key->flags, kThirdSwitch, value != 0);
      break;
    // Only kPropChoice arrives here, as the switch above turned the unknown properties away. A
    // property added there needs a case here too, or its value would be written as the choice.
    default:
      key->flags = WithChoice(key->flags, value);
      break;
  }
  return RequestStatus::kDone;
}

void CSortKey1Context::GetDebugName(char* buffer, size_t size) { CopyDebugName("CSortKey1Context", buffer, size); }
void CSortKey2Context::GetDebugName(char* buffer, size_t size) { CopyDebugName("CSortKey2Context", buffer, size); }
void CSortKey3Context::GetDebugName(char* buffer, size_t size) { CopyDebugName("CSortKey3Context", buffer, size); }

const uint16_t* CSortKey1Context::ClassTable() { return kKey1ClassTable; }
const uint16_t* CSortKey2Context::ClassTable() { return kKey2ClassTable; }
const uint16_t* CSortKey3Context::ClassTable() { return kKey3ClassTable; }

}  // namespace scx
