/*
 * Lets a host read and edit one colour held by value in the object. Handle changes color_ in
 * place, and the parent that made the object collects the result through GetColor. The two
 * concrete classes share all of this and differ in debug name and class table, whose first entry
 * also decides which type CreateChild accepts. The override state is fixed when the object is
 * made, so edits do not alter it.
 */
#include "apiobjects/format/ColorContext.h"

#include "application/PropertyAnswer.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;
constexpr uint16_t kShort = kValueShort;
constexpr uint16_t kKindType = 0x81c1;

constexpr uint16_t kPropRed = 77;
constexpr uint16_t kPropGreen = 78;
constexpr uint16_t kPropBlue = 79;
constexpr uint16_t kPropKind = 80;

constexpr uint16_t kOpAutomatic = 65;
constexpr uint16_t kOpColorRef = 32935;
constexpr uint16_t kOpSetComponents = 32918;

constexpr uint16_t kKindAutomatic = 99;

// clang-format off
constexpr uint16_t kBaseClassTable[] = {
    CBaseColorContext::kFamilyApiType,
    CBaseColorContext::kFamilyApiType, 0, 0,
    0};

constexpr uint16_t kClassTable[] = {
    CColorContext::kApiType,
    CColorContext::kApiType, 0, 0,
    CBaseColorContext::kFamilyApiType, 0, 0,
    0};

constexpr uint16_t kClassTable2[] = {
    CColorContext2::kApiType,
    CColorContext2::kApiType, 0, 0,
    CBaseColorContext::kFamilyApiType, 0, 0,
    0};

// A row gives the operation, its argument count, one type for each argument, the lock flag and a
// closing 0; kOpSetComponents therefore has 3 followed by three short types.
constexpr uint16_t kPrimitiveTable[] = {
    CBaseColorContext::kFamilyApiType,
    kOpAutomatic, 0, kLocked, 0,
    kOpColorRef, 0, kLocked, 0,
    kOpSetComponents, 3, kShort, kShort, kShort, kLocked, 0,
    kOpIsOverridden, 0, kLocked, 0,
    0};

constexpr uint16_t kPropertyTable[] = {
    CBaseColorContext::kFamilyApiType,
    kPropRed, kShort, kAccessReadWrite, kLocked, 0,
    kPropGreen, kShort, kAccessReadWrite, kLocked, 0,
    kPropBlue, kShort, kAccessReadWrite, kLocked, 0,
    kPropKind, kKindType, kAccessReadWrite, kLocked, 0,
    0};
// clang-format on

}  // namespace

void CBaseColorContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CBaseColorContext", buffer, size); }

const uint16_t* CBaseColorContext::ClassTable() { return kBaseClassTable; }
const uint16_t* CBaseColorContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CBaseColorContext::PropertyTable() { return kPropertyTable; }

// ClassTable is virtual, so this one method serves both classes: CColorContext accepts 53 and 552,
// CColorContext2 accepts 99 and 552.
CContext* CBaseColorContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // The family's type, or the member's own (its class table's head).
  return childType == kFamilyApiType || childType == ClassTable()[0] ? this : nullptr;
}

RequestStatus CBaseColorContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  switch (operation) {
    case kOpGetProperty:
    case kOpSetProperty:
      return Property(operation, request);
    case kOpAutomatic:
      // The font object takes a colour of this kind back as an inherited one, so this operation is
      // how a host drops a font's colour override.
      color_.SetKind(kKindAutomatic);
      return RequestStatus::kDone;
    case kOpSetComponents: {
      // All three or nothing.
      int32_t red = 0;
      int32_t green = 0;
      int32_t blue = 0;
      if (!ReadValueArg(request, 1, &red) || !ReadValueArg(request, 2, &green) || !ReadValueArg(request, 3, &blue)) {
        return RequestStatus::kFailed;
      }
      // Each component is cut to 16 bits, so -1 would be stored as 65535.
      color_ = CColor(static_cast<uint16_t>(red), static_cast<uint16_t>(green), static_cast<uint16_t>(blue));
      return RequestStatus::kDone;
    }
    case kOpColorRef:
      request.AddResultLong(static_cast<int32_t>(color_.ToColorRef()));
      return RequestStatus::kDone;
    case kOpIsOverridden:
      // This is the creator's answer and stays the same after the colour has been edited here.
      return AnswerShort(request, static_cast<int16_t>(overrideState_));
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CBaseColorContext::Property(uint16_t operation, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  // The range test and the array index below both need the four ids to stay consecutive and in the
  // order red, green, blue, kind.
  if (property < kPropRed || property > kPropKind) return RequestStatus::kNotMine;
  if (operation == kOpGetProperty) {
    const uint16_t values[] = {color_.GetRed(), color_.GetGreen(), color_.GetBlue(), color_.GetKind()};
    // Blue, for example, is 79 - 77 = 2, the third entry.
    return AnswerShort(request, static_cast<int16_t>(values[property - kPropRed]));
  }
  int32_t read = 0;
  if (!ReadValueArg(request, 2, &read)) return RequestStatus::kFailed;
  const auto value = static_cast<uint16_t>(read);
  switch (property) {
    case kPropRed:
      // The colour is rebuilt from components alone, so a kind it had before is not passed on to
      // the new one.
      color_ = CColor(value, color_.GetGreen(), color_.GetBlue());
      break;
    case kPropGreen:
      color_ = CColor(color_.GetRed(), value, color_.GetBlue());
      break;
    case kPropBlue:
      color_ = CColor(color_.GetRed(), color_.GetGreen(), value);
      break;
    // Just kPropKind gets here, as the range test has turned away other ids. Kind 0 keeps the
    // components and drops the kind; another value is stored with components of 0.
    default:
      // A named kind implies its components.
      color_ = value ? CColor(0, 0, 0, value) : CColor(color_.GetRed(), color_.GetGreen(), color_.GetBlue());
      break;
  }
  return RequestStatus::kDone;
}

void CColorContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CColorContext", buffer, size); }

const uint16_t* CColorContext::ClassTable() { return kClassTable; }

void CColorContext2::GetDebugName(char* buffer, size_t size) { CopyDebugName("CColorContext2", buffer, size); }

const uint16_t* CColorContext2::ClassTable() { return kClassTable2; }

}  // namespace scx
