/*
 * Lets a host read and change a numeric format through two kinds of objects that work on copies.
 * The format's object answers for decimals and type and hands out a subset object for positive,
 * zero or negative numbers, which in turn hands out a colour object. Edits stay in the copy until
 * AbsorbChild of the object above takes them, colour into subset and subset into format, so a
 * change to a subset does not show in the format before the subset object has been absorbed.
 */
#include "apiobjects/format/NumericFormatContext.h"

#include <new>
#include <string>

#include "apiobjects/format/ColorContext.h"
#include "application/PropertyAnswer.h"

namespace scx {

namespace {

constexpr uint16_t kPropDecimals = 11;
constexpr uint16_t kPropType = 141;
constexpr uint16_t kPrimResetForType = 103;

constexpr uint16_t kPropColorInUse = 111;
constexpr uint16_t kPropLeading = 292;
constexpr uint16_t kPropTrailing = 387;

constexpr uint16_t kTypeShort = 1;
constexpr uint16_t kTypeFormatType = 0x8861;
constexpr uint16_t kText = kValueText;

// Engine types 1 to 45 keep their number; 46 to 51 are 47 to 52 for hosts.
constexpr uint16_t kLastSameType = 45;
constexpr uint16_t kLastType = 51;

// clang-format off
constexpr uint16_t kFormatClassTable[] = {
    CNumericFormatContext::kApiType,
    CNumericFormatContext::kApiType, 0, 0,
    CNumericFormatContext::kChildPositive, 0, 0,
    CNumericFormatContext::kChildZero, 0, 0,
    CNumericFormatContext::kChildNegative, 0, 0,
    0};

// A primitive's row is its number, its argument count, one type for each argument, its flags and a
// closing 0; this one takes no arguments. A last 0 in place of a number ends the table.
constexpr uint16_t kFormatPrimitiveTable[] = {
    CNumericFormatContext::kApiType,
    kPrimResetForType, 0, kBlockedWhenLocked, 0,
    0};

constexpr uint16_t kFormatPropertyTable[] = {
    CNumericFormatContext::kApiType,
    kPropDecimals, kTypeShort, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropType, kTypeFormatType, kAccessReadWrite, kBlockedWhenLocked, 0,
    0};

// The classes listed here are the ones CreateChild has a case for; the two must be changed
// together, or a listed class would yield no object.
constexpr uint16_t kSubsetClassTable[] = {
    CNumericFormatSubsetContext::kApiType,
    CNumericFormatSubsetContext::kApiType, 0, 0,
    CNumericFormatSubsetContext::kChildColor, 0, 0,
    CNumericFormatContext::kChildPositive, 0, 0,
    CNumericFormatContext::kChildZero, 0, 0,
    CNumericFormatContext::kChildNegative, 0, 0,
    0};

constexpr uint16_t kSubsetPrimitiveTable[] = {CNumericFormatSubsetContext::kApiType, 0};

constexpr uint16_t kSubsetPropertyTable[] = {
    CNumericFormatSubsetContext::kApiType,
    kPropColorInUse, kTypeBoolean, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropLeading, kText, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropTrailing, kText, kAccessReadWrite, kBlockedWhenLocked, 0,
    0};
// clang-format on

}  // namespace

// Engine type 45 stays 45, 46 becomes 47 and 51 becomes 52. Type 0 and types from 52 up give 0.
uint16_t CNumericFormatContext::TypeToApi(uint16_t type) {
  if (type >= 1 && type <= kLastSameType) return type;
  if (type > kLastSameType && type <= kLastType) return static_cast<uint16_t>(type + 1);
  return 0;
}

// The inverse of TypeToApi for types 1 to 51: code 45 stays 45, 47 becomes 46 and 52 becomes 51.
// Code 46 fails both tests, since the second range starts at 47, and gives 0 as 53 does.
uint16_t CNumericFormatContext::TypeFromApi(uint16_t code) {
  if (code >= 1 && code <= kLastSameType) return code;
  if (code > kLastSameType + 1 && code <= kLastType + 1) return static_cast<uint16_t>(code - 1);
  return 0;
}

void CNumericFormatContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CNumericFormatContext", buffer, size);
}

const uint16_t* CNumericFormatContext::ClassTable() { return kFormatClassTable; }
const uint16_t* CNumericFormatContext::PrimitiveTable() { return kFormatPrimitiveTable; }
const uint16_t* CNumericFormatContext::PropertyTable() { return kFormatPropertyTable; }

// A subset object gets a copy of its subset and the format's type as it is now, so a later change
// of type does not reach an object already made. Zero counts as not negative, which matters for
// the texts the subset shows. A null result means either an unknown class or a failed allocation.
CContext* CNumericFormatContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  using Sign = CNumericFormatSubsetContext::Sign;
  const uint16_t type = format_.GetType();
  switch (childType) {
    case kApiType:
      return this;
    case kChildPositive:
      return new (std::nothrow) CNumericFormatSubsetContext(format_.GetPositiveSubset(), type, Sign::kNotNegative);
    case kChildZero:
      return new (std::nothrow) CNumericFormatSubsetContext(format_.GetZeroSubset(), type, Sign::kNotNegative);
    case kChildNegative:
      return new (std::nothrow) CNumericFormatSubsetContext(format_.GetNegativeSubset(), type, Sign::kNegative);
    default:
      return nullptr;
  }
}

bool CNumericFormatContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // CreateChild returns this object itself for its own class, so the child handed back can be this
  // one and then has nothing to store. The cast gives null for a child that is not a subset
  // object; that too is answered with true and leaves the format as it was.
  auto* subset = child != this ? dynamic_cast<CNumericFormatSubsetContext*>(child) : nullptr;
  if (!subset) return true;
  // A zero or negative subset that differs from the stored one comes into
  // use, even when the host changed nothing in the copy it was shown.
  switch (childType) {
    case kChildPositive:
      format_.SetPositiveSubset(subset->GetSubset());
      break;
    case kChildZero:
      format_.SetZeroSubset(subset->GetSubset());
      break;
    case kChildNegative:
      format_.SetNegativeSubset(subset->GetSubset());
      break;
    default:
      break;
  }
  return true;
}

RequestStatus CNumericFormatContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  switch (operation) {
    case kOpGetProperty:
    case kOpSetProperty:
      return Property(operation, request);
    case kPrimResetForType:
      format_.ResetForType();
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

// Argument 1 is the property's number and, when setting, argument 2 is the new value. An unknown
// number is turned away before the value is read, so it answers kNotMine even if argument 2 is
// missing, while a known property without a readable value fails.
RequestStatus CNumericFormatContext::Property(uint16_t operation, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  if (property != kPropDecimals && property != kPropType) return RequestStatus::kNotMine;
  if (operation == kOpGetProperty) {
    const uint16_t value = property == kPropDecimals ? format_.GetDecimals() : TypeToApi(format_.GetType());
    return AnswerShort(request, static_cast<int16_t>(value));
  }
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  // Both values are cut to 16 bits. A type is then mapped from the host's code, so 47 is stored as
  // 46; a code with no engine type, such as 46 or 60, is not refused but passes 0 to SetType.
  if (property == kPropDecimals) {
    format_.SetDecimals(static_cast<uint16_t>(value));
  } else {
    // The subsets keep their texts and colours.
    format_.SetType(TypeFromApi(static_cast<uint16_t>(value)));
  }
  return RequestStatus::kDone;
}

void CNumericFormatSubsetContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CNumericFormatSubsetContext", buffer, size);
}

const uint16_t* CNumericFormatSubsetContext::ClassTable() { return kSubsetClassTable; }
const uint16_t* CNumericFormatSubsetContext::PrimitiveTable() { return kSubsetPrimitiveTable; }
const uint16_t* CNumericFormatSubsetContext::PropertyTable() { return kSubsetPropertyTable; }

// The three subset classes lead back to this object whichever of them it was made for, so asking a
// negative subset for the positive one does not switch subsets. Reaching another subset takes a
// new selection from the format's object.
CContext* CNumericFormatSubsetContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  switch (childType) {
    case kApiType:
    case CNumericFormatContext::kChildPositive:
    case CNumericFormatContext::kChildZero:
    case CNumericFormatContext::kChildNegative:
      return this;
    case kChildColor: {
      // A colour out of use shows as black.
      const CColor* color = subset_.GetColor();
      return new (std::nothrow) CColorContext(color ? *color : CColor(0, 0, 0, CColor::kBlack), 0);
    }
    default:
      return nullptr;
  }
}

// Writes the colour through Color() and leaves the flags alone, so picking a colour does not by
// itself bring it into use; property 111 does that. A child of another kind, or this object
// itself, changes nothing.
bool CNumericFormatSubsetContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  auto* color = child != this ? dynamic_cast<CBaseColorContext*>(child) : nullptr;
  if (color && childType == kChildColor) subset_.Color() = color->GetColor();
  return true;
}

RequestStatus CNumericFormatSubsetContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  if (property != kPropColorInUse && property != kPropLeading && property != kPropTrailing) {
    return RequestStatus::kNotMine;
  }
  if (operation == kOpGetProperty) {
    if (property == kPropColorInUse) return AnswerShort(request, subset_.GetColor() ? 1 : 0);
    // The sign is -1.0 for the negative subset and 1.0 for the positive and the zero one. Together
    // with the type taken when the object was made it decides the texts, so they can differ from
    // what was last set.
    const double sign = negative_ ? -1.0 : 1.0;
    const std::string text =
        property == kPropLeading ? subset_.GetLeadingText(type_, sign) : subset_.GetTrailingText(type_, sign);
    return AnswerText(request, text.c_str());
  }
  if (property == kPropColorInUse) {
    int32_t value = 0;
    if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
    // Just the in-use bit changes and the other flags are written back as read. Any nonzero value
    // turns the bit on, and the stored colour is not touched either way.
    const uint16_t flags = subset_.Flags();
    subset_.SetFlags(value ? flags | CNumericFormatSubset::kColorInUse
                           : static_cast<uint16_t>(flags & ~CNumericFormatSubset::kColorInUse));
    return RequestStatus::kDone;
  }
  const char* text = nullptr;
  if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
  if (property == kPropLeading) {
    subset_.SetLeadingText(text);
  } else {
    subset_.SetTrailingText(text);
  }
  return RequestStatus::kDone;
}

}  // namespace scx
