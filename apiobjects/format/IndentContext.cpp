/*
 * Describes a paragraph's indents as a table of properties, and adds an object that changes two of
 * them by a difference instead of an absolute length. The generic value context works from the
 * entries in kProperties, each of which names its mask bit, readers and writer.
 * CRelativeIndentContext steps in before it for the four lengths and passes other requests on.
 * Both paths write the same override, so the tie that makes the fourth indent follow the first has
 * to be honoured in each.
 */
#include "apiobjects/format/IndentContext.h"

#include <algorithm>

namespace scx {

namespace {

using Entry = CIndentFamily::Property;
using O = CIndentOverride;
using P = CIndent;

constexpr uint16_t kTypeRelativeTo = 0x85C1;

constexpr uint16_t kPropFirst = 114;
constexpr uint16_t kPropSecond = 115;
constexpr uint16_t kPropThird = 117;
constexpr uint16_t kPropFourth = 16;

// The longest length a setter keeps.
constexpr int64_t kLengthLimit = 0x79800000;

// The first indent carries the fourth along while the tie is on.
bool PutFirst(O& value, const P&, int32_t first) {
  value.left = first;
  if (value.mask.values & O::kTied) {
    value.right = first;
    value.mask.SetBits(O::kRight, COverrideMask::kOn);
  }
  return true;
}

// Turning the tie on copies the first indent to the fourth at once, without waiting for the next
// change. Turning it off leaves the fourth at its last value.
bool PutTied(O& value, const P&, int32_t on) {
  if (on) value.right = value.left;
  value.mask.SetBits(O::kTied, on ? COverrideMask::kOn : COverrideMask::kOff);
  return true;
}

int32_t ReadTied(const O& value) { return (value.mask.values & O::kTied) != 0 ? 1 : 0; }

// The indent a relative kind names, by its property id.
int32_t KindToApi(int kind) {
  if (kind == 2) return kPropFirst;
  return kind == 0 ? kPropSecond : kPropThird;
}

bool PutRelativeTo(O& value, const P&, int32_t id) {
  int kind = 0;
  switch (id) {
    case kPropFirst:
      kind = 2;
      break;
    case kPropSecond:
      kind = 0;
      break;
    case kPropThird:
      kind = 1;
      break;
    default:
      // An unknown id is refused before the value is touched.
      return false;
  }
  value.SetRelativeKind(kind);
  return true;
}

template <uint16_t Bit, uint16_t Resolved>
constexpr Entry Flag(uint16_t id, uint16_t type) {
  return {id, type, kAccessReadWrite, ValueRule::kFlag, Bit, kAskBoth, 0, nullptr, ReadFlag<&P::flags, Resolved>};
}

template <auto OField, auto PField>
constexpr Entry Length(uint16_t id, uint16_t bit) {
  return {id, kTypeMeasure,      kAccessReadWrite,  ValueRule::kField,    bit, kAskBoth,
          0,  ReadField<OField>, ReadField<PField>, WriteField<OField, P>};
}

// clang-format off
constexpr Entry kProperties[] = {
    {kPropFirst, kTypeMeasure, kAccessReadWrite, ValueRule::kField, O::kLeft, kAskBoth, 0,
     ReadField<&O::left>, ReadField<&P::left>, PutFirst},
    Length<&O::firstOffset, &P::firstOffset>(kPropSecond, O::kFirstOffset),
    Length<&O::secondOffset, &P::secondOffset>(kPropThird, O::kSecondOffset),
    Length<&O::right, &P::right>(kPropFourth, O::kRight),
    Flag<O::kFlagA, P::kFlagA>(116, kValueShort),
    {258, kTypeBoolean, kAccessReadWrite, ValueRule::kCustom, O::kTied, kAskBoth, 0,
     ReadTied, ReadFlag<&P::flags, P::kTied>, PutTied},
    Flag<O::kFlagB, P::kFlagB>(460, kTypeBoolean),
    Flag<O::kFlagC, P::kFlagC>(423, kTypeBoolean),
    {158, kTypeRelativeTo, kAccessReadWrite, ValueRule::kCustom, O::kKindBits, kAskBoth, 0,
     [](const O& v) { return KindToApi(v.GetRelativeKind()); },
     [](const P& v) { return KindToApi(v.GetRelativeKind()); },
     PutRelativeTo},
};

constexpr uint16_t kClassTable[] = {CIndentFamily::kApiType, CIndentFamily::kApiType, 0, 0, 0};
constexpr uint16_t kRelativeClassTable[] = {
    CRelativeIndentContext::kApiType,
    CRelativeIndentContext::kApiType, 0, 0,
    CIndentFamily::kApiType, 0, 0,
    0};
// clang-format on
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CIndentFamily::kApiType, kTypeRelativeTo, false);
// Built at compile time from kProperties, so an entry added there also appears in the published
// table.
constexpr auto kPropertyTable = MakeValuePropertyTable(CIndentFamily::kApiType, kProperties);

}  // namespace

std::span<const CIndentFamily::Property> CIndentFamily::Properties() { return kProperties; }
const uint16_t* CIndentFamily::ClassTable() { return kClassTable; }
const uint16_t* CIndentFamily::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CIndentFamily::PropertyTable() { return kPropertyTable.data(); }

void CRelativeIndentContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CRelativeIndentContext", buffer, size);
}

// Only the class table is replaced; the primitive and property tables are the ones inherited from
// CIndentContext.
const uint16_t* CRelativeIndentContext::ClassTable() { return kRelativeClassTable; }

CContext* CRelativeIndentContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

// A current indent of 100, a value of 30 and a reference of 20 give 110. The sum is formed in 64
// bits because two large lengths, such as 0x70000000 twice, overflow 32; that case ends at the
// limit.
int32_t CRelativeIndentContext::RelativeIndent(int32_t current, int32_t value, int32_t reference) {
  const int64_t wide = int64_t{current} + value - reference;
  return static_cast<int32_t>(std::clamp(wide, -kLengthLimit, kLengthLimit));
}

// The second and third indents are read from the reference but set by the base class, without the
// difference.
RequestStatus CRelativeIndentContext::Handle(uint16_t operation, CCommandStack& stack, CRequest& request) {
  int16_t id = 0;
  if ((operation != kOpGetProperty && operation != kOpSetProperty) || !request.GetArgShort(1, &id))
    return CIndentContext::Handle(operation, stack, request);
  const auto property = static_cast<uint16_t>(id);
  if (operation == kOpGetProperty) {
    switch (property) {
      case kPropFirst:
        return AnswerLong(request, reference_.left);
      case kPropSecond:
        return AnswerLong(request, reference_.firstOffset);
      case kPropThird:
        return AnswerLong(request, reference_.secondOffset);
      case kPropFourth:
        return AnswerLong(request, reference_.right);
      default:
        return CIndentContext::Handle(operation, stack, request);
    }
  }
  if (property != kPropFirst && property != kPropFourth) return CIndentContext::Handle(operation, stack, request);
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  if (property == kPropFourth) {
    const int32_t current = (edited_.mask.setHere & O::kRight) ? edited_.right : resolved_.right;
    edited_.right = RelativeIndent(current, value, reference_.right);
    edited_.mask.SetBits(O::kRight, COverrideMask::kOn);
    return RequestStatus::kDone;
  }
  // Starts from the edited indent if one is set here, otherwise from the resolved one. Repeated
  // sets therefore add up: with reference 20 and value 30, 100 becomes 110, then 120. The mask bit
  // must be set after this read, or an unset field would be taken as current.
  const int32_t current = (edited_.mask.setHere & O::kLeft) ? edited_.left : resolved_.left;
  edited_.left = RelativeIndent(current, value, reference_.left);
  if (edited_.mask.values & O::kTied) {
    // The tied indent copies the limited result; it does not get a difference of its own.
    edited_.right = edited_.left;
    edited_.mask.SetBits(O::kRight, COverrideMask::kOn);
  }
  edited_.mask.SetBits(O::kLeft, COverrideMask::kOn);
  return RequestStatus::kDone;
}

}  // namespace scx
