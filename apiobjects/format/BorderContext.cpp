/*
 * Serves a four-sided border value through two side masks and through line objects for all sides
 * or a single one. The base class does the work on its own copy of the border; the four members
 * differ only in debug name and class table. Line objects receive a pointer to that copy and edit
 * it in place, so there is nothing to merge when they come back, and the parent reads the result
 * from GetBorder.
 */
#include "apiobjects/format/BorderContext.h"

#include "apiobjects/format/LineStyleContext.h"
#include "application/PropertyAnswer.h"

namespace scx {

namespace {

constexpr uint16_t kPropPresent = 100;
constexpr uint16_t kPropSet = 189;
constexpr uint16_t kTypeSides = 0xa6d1;

constexpr uint16_t kFamily = CBorderBaseContext::kFamilyApiType;

// clang-format off
constexpr uint16_t kBaseClassTable[] = {
    kFamily,
    kFamily, 0, 0,
    LineStyleContext::kAllApiType, 0, 0,
    LineStyleContext::kLeftApiType, 0, 0,
    LineStyleContext::kTopApiType, 0, 0,
    LineStyleContext::kRightApiType, 0, 0,
    LineStyleContext::kBottomApiType, 0, 0,
    0};

// Every member lists itself, then the family's children.
template <uint16_t ApiType>
constexpr uint16_t kClassTable[] = {
    ApiType,
    ApiType, 0, 0,
    kFamily, 0, 0,
    LineStyleContext::kAllApiType, 0, 0,
    LineStyleContext::kLeftApiType, 0, 0,
    LineStyleContext::kTopApiType, 0, 0,
    LineStyleContext::kRightApiType, 0, 0,
    LineStyleContext::kBottomApiType, 0, 0,
    0};

// Headed by the family's type, as is the property table, because all members share both through
// the base class.
constexpr uint16_t kPrimitiveTable[] = {kFamily, 0};

constexpr uint16_t kPropertyTable[] = {
    kFamily,
    kPropPresent, kTypeSides, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropSet, kTypeSides, kAccessReadWrite, kBlockedWhenLocked, 0,
    0};
// clang-format on

}  // namespace

void CBorderBaseContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CBorderBaseContext", buffer, size); }

const uint16_t* CBorderBaseContext::ClassTable() { return kBaseClassTable; }
const uint16_t* CBorderBaseContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CBorderBaseContext::PropertyTable() { return kPropertyTable; }

CContext* CBorderBaseContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // ClassTable is virtual and its first entry is the member's own type. A gutter object therefore
  // returns itself for 125 as well as for 553, while a request for 76 goes on to
  // LineStyleContext::Make.
  if (childType == kFamilyApiType || childType == ClassTable()[0]) return this;
  // The line object works on border_ by address, so it must not be used after this object is gone.
  return LineStyleContext::Make(childType, &border_, word_);
}

RequestStatus CBorderBaseContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  // Ids other than these two are passed on as not handled, whereas an id that can't be read at all
  // is a failure.
  if (property != kPropPresent && property != kPropSet) return RequestStatus::kNotMine;
  if (operation == kOpGetProperty) {
    // The presence mask is normalized here and again when it is written, so both directions follow
    // the same form. The set mask goes through unchanged both ways.
    const uint16_t mask =
        property == kPropPresent ? NormalizeSideMask(border_.GetPresenceMask()) : border_.GetSetMask();
    return AnswerShort(request, static_cast<int16_t>(mask));
  }
  int32_t value = 0;
  // Read before either mask is changed, so a missing or unreadable value leaves the border as it
  // was.
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  if (property == kPropPresent) {
    border_.SetPresenceMask(NormalizeSideMask(static_cast<uint16_t>(value)));
  } else {
    border_.SetSetMask(static_cast<uint16_t>(value));
  }
  return RequestStatus::kDone;
}

void CBorderContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CBorderContext", buffer, size); }
// The template puts 76 first, which is what lets CreateChild recognise the member's own type.
const uint16_t* CBorderContext::ClassTable() { return kClassTable<kApiType>; }

void CBorder2Context::GetDebugName(char* buffer, size_t size) { CopyDebugName("CBorder2Context", buffer, size); }
const uint16_t* CBorder2Context::ClassTable() { return kClassTable<kApiType>; }

void CBorder3Context::GetDebugName(char* buffer, size_t size) { CopyDebugName("CBorder3Context", buffer, size); }
const uint16_t* CBorder3Context::ClassTable() { return kClassTable<kApiType>; }

void CGutterContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CGutterContext", buffer, size); }
const uint16_t* CGutterContext::ClassTable() { return kClassTable<kApiType>; }

}  // namespace scx
