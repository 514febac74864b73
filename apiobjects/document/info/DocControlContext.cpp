/*
 * Maps property ids straight onto the fields of a document's control record: single flag bits,
 * four texts and four numbers. Handle makes sure that there is a record and passes to GetProperty
 * or SetProperty, which use the pointer without checking it again. Both look flag ids up in one
 * table, so reading and writing agree on the bit. Writing first asks whether the current
 * user-interface record is frozen, then treats texts, flags and numbers in that order.
 */
#include "apiobjects/document/info/DocControlContext.h"

#include "application/PropertyAnswer.h"
#include "application/UIDocContext.h"
#include "document/info/DocControl.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kPropText1 = 514;
constexpr uint16_t kPropText2 = 525;
constexpr uint16_t kPropText3 = 527;
constexpr uint16_t kPropText4 = 483;
constexpr uint16_t kPropValueA = 524;
constexpr uint16_t kPropValueB = 526;
constexpr uint16_t kPropValueC = 528;
constexpr uint16_t kPropProtection = 429;

constexpr uint16_t kTypeValueA = 0x82c1;
constexpr uint16_t kTypeValueB = 0x83c1;
constexpr uint16_t kTypeValueC = 0x80b1;
constexpr uint16_t kTypeProtection = 0x8361;

// Pairs a property id with the single bit it stands for in the record's flag word.
struct FlagProperty {
  uint16_t id;
  uint16_t bit;
};
// Bits 0x0200 to 0x2000 have no row; setting a flag through this table leaves them as they were.
constexpr FlagProperty kFlagProperties[] = {
    {515, 0x0001}, {513, 0x0002}, {454, 0x0004}, {512, 0x0008}, {430, 0x0010}, {549, 0x0020},
    {522, 0x0040}, {398, 0x0080}, {704, 0x0100}, {742, 0x4000}, {555, 0x8000},
};

// Null means that the id is no flag property and the caller goes on to its other cases.
const FlagProperty* FindFlag(uint16_t id) {
  for (const FlagProperty& flag : kFlagProperties) {
    if (flag.id == id) return &flag;
  }
  return nullptr;
}

// clang-format off
constexpr uint16_t kClassTable[] = {
    CDocControlContext::kApiType,
    CDocControlContext::kApiType, 0, 0,
    0};

// Each entry takes five words, the id first, and a lone 0 ends the list. The flag ids of
// kFlagProperties are all listed here too.
constexpr uint16_t kPropertyTable[] = {
    CDocControlContext::kApiType,
    513, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropText1, kValueText, kAccessReadWrite, kLocked, 0,
    515, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    454, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    512, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    549, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    704, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    555, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    742, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropValueA, kTypeValueA, kAccessReadWrite, kLocked, 0,
    kPropText2, kValueText, kAccessReadWrite, kLocked, 0,
    kPropValueB, kTypeValueB, kAccessReadWrite, kLocked, 0,
    kPropText3, kValueText, kAccessReadWrite, kLocked, 0,
    kPropValueC, kTypeValueC, kAccessReadWrite, kLocked, 0,
    kPropText4, kValueText, kAccessReadWrite, kLocked, 0,
    kPropProtection, kTypeProtection, kAccessReadWrite, kLocked, 0,
    430, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    398, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    522, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    0};
// clang-format on

}  // namespace

void CDocControlContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CDocControlContext", buffer, size); }

const uint16_t* CDocControlContext::ClassTable() { return kClassTable; }
const uint16_t* CDocControlContext::PropertyTable() { return kPropertyTable; }

CContext* CDocControlContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // The only child is the object itself, so there is no edited copy to take back.
  return childType == kApiType ? this : nullptr;
}

RequestStatus CDocControlContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  // The one null check of the record. Without a record the request is not mine, not failed.
  if (!control_ || (operation != kOpGetProperty && operation != kOpSetProperty)) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  auto property = static_cast<uint16_t>(id);
  return operation == kOpGetProperty ? GetProperty(property, request) : SetProperty(property, request);
}

RequestStatus CDocControlContext::GetProperty(uint16_t property, CRequest& request) {
  CDocControl& control = *control_;
  // Answers 1 or 0, not the masked bit: with flags 0x8000, property 555 reads 1.
  if (const FlagProperty* flag = FindFlag(property)) return AnswerShort(request, (control.flags & flag->bit) ? 1 : 0);
  switch (property) {
    case kPropText1:
      return AnswerText(request, control.text1.GetText());
    case kPropText2:
      return AnswerText(request, control.text2.GetText());
    case kPropText3:
      return AnswerText(request, control.text3.GetText());
    case kPropText4:
      return AnswerText(request, control.text4.GetText());
    case kPropValueA:
      // Values above 32767 go out negative with their bits kept: 40000 is answered as -25536, and
      // SetProperty's cast makes it 40000 again.
      return AnswerShort(request, static_cast<int16_t>(control.valueA));
    case kPropValueB:
      return AnswerShort(request, static_cast<int16_t>(control.valueB));
    case kPropValueC:
      return AnswerShort(request, static_cast<int16_t>(control.valueC));
    case kPropProtection:
      return AnswerShort(request, static_cast<int16_t>(control.protection));
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocControlContext::SetProperty(uint16_t property, CRequest& request) {
  // A document whose user-interface record is frozen keeps its values.
  if (CUIDocContext::IsCurrentRecordFrozen()) return RequestStatus::kDone;
  CDocControl& control = *control_;
  // Null marks a property that is not a text; its second argument is then read as a number below.
  CAtomString* text = property == kPropText1   ? &control.text1
                      : property == kPropText2 ? &control.text2
                      : property == kPropText3 ? &control.text3
                      : property == kPropText4 ? &control.text4
                                               : nullptr;
  if (text) {
    const char* value = nullptr;
    if (!request.GetArgString(2, &value)) return RequestStatus::kFailed;
    if (property == kPropText2 || property == kPropText3) {
      // The scrambled texts are cleared first: an empty value leaves none.
      text->SetTextOrNone(nullptr);
      text->SetTextOrNone(value);
    } else {
      text->SetText(value);
    }
    return RequestStatus::kDone;
  }
  int16_t word = 0;
  if (!request.GetArgShort(2, &word)) return RequestStatus::kFailed;
  auto value = static_cast<uint16_t>(word);
  if (const FlagProperty* flag = FindFlag(property)) {
    // Any value but 0 sets the bit, and the other bits stay: clearing property 454 (0x0004) in
    // 0x0105 leaves 0x0101.
    control.flags = static_cast<uint16_t>(value ? control.flags | flag->bit : control.flags & ~flag->bit);
    return RequestStatus::kDone;
  }
  switch (property) {
    case kPropValueA:
      control.valueA = value;
      return RequestStatus::kDone;
    case kPropValueB:
      control.valueB = value;
      return RequestStatus::kDone;
    case kPropValueC:
      control.valueC = value;
      return RequestStatus::kDone;
    case kPropProtection:
      // A value above the limit becomes 0; it is neither cut to the limit nor refused. The test is
      // unsigned, so an argument of -1 is compared as 65535.
      control.protection = value > CDocControl::kLargestProtection ? 0 : value;
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
