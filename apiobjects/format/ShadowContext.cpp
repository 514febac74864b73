/*
 * Serves a host's edits to a shadow on a copy: the two offsets as properties, the colour through a
 * child object. CreateChild hands out a colour object made from the copy's colour, and AbsorbChild
 * writes the colour it brings back into the copy. The result leaves through GetShadow.
 */
#include "apiobjects/format/ShadowContext.h"

#include <new>

#include "apiobjects/format/ColorContext.h"
#include "application/PropertyAnswer.h"

namespace scx {

namespace {

constexpr uint16_t kPropFirstOffset = 89;
constexpr uint16_t kPropSecondOffset = 90;
constexpr uint16_t kTypeMeasurement = 0x1002;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CShadowContext::kApiType,
    CShadowContext::kApiType, 0, 0,
    CShadowContext::kChildColor, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {CShadowContext::kApiType, 0};

// Each row holds an id, a type, the access and the lock rule and closes with 0; the last 0 ends
// the table, so a new row goes before it.
constexpr uint16_t kPropertyTable[] = {
    CShadowContext::kApiType,
    kPropFirstOffset, kTypeMeasurement, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropSecondOffset, kTypeMeasurement, kAccessReadWrite, kBlockedWhenLocked, 0,
    0};
// clang-format on

}  // namespace

void CShadowContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CShadowContext", buffer, size); }

const uint16_t* CShadowContext::ClassTable() { return kClassTable; }
const uint16_t* CShadowContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CShadowContext::PropertyTable() { return kPropertyTable; }

CContext* CShadowContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  if (childType == kChildColor) return new (std::nothrow) CColorContext(shadow_.Color(), 0);
  return nullptr;
}

bool CShadowContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // CreateChild returns this object for its own type, so the child can be the object itself, which
  // brings no colour.
  auto* color = child != this ? dynamic_cast<CBaseColorContext*>(child) : nullptr;
  if (color && childType == kChildColor) shadow_.Color() = color->GetColor();
  return true;
}

RequestStatus CShadowContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  if (property != kPropFirstOffset && property != kPropSecondOffset) return RequestStatus::kNotMine;
  const bool first = property == kPropFirstOffset;
  if (operation == kOpGetProperty) {
    return AnswerLong(request, first ? shadow_.GetFirstOffset() : shadow_.GetSecondOffset());
  }
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  // SetOffsets takes both offsets at once, so the one the request does not name is read back and
  // passed again unchanged.
  if (first) {
    shadow_.SetOffsets(value, shadow_.GetSecondOffset());
  } else {
    shadow_.SetOffsets(shadow_.GetFirstOffset(), value);
  }
  return RequestStatus::kDone;
}

}  // namespace scx
