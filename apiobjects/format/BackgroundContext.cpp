/*
 * Serves a copy of a fill to the host: the pattern is read and written directly, while each of the
 * two colours is handed out as a child colour object. When such a child comes back, its colour is
 * written into the copy at the place its child type names. Nothing here reaches the layout, whose
 * object has to fetch the finished fill.
 */
#include "apiobjects/format/BackgroundContext.h"

#include <new>

#include "apiobjects/format/ColorContext.h"
#include "application/PropertyAnswer.h"

namespace scx {

namespace {

constexpr uint16_t kPropPattern = 42;
constexpr uint16_t kTypePattern = 0x83d1;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CBackgroundContext::kApiType,
    CBackgroundContext::kApiType, 0, 0,
    CBackgroundContext::kChildFirstColor, 0, 0,
    CBackgroundContext::kChildSecondColor, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {CBackgroundContext::kApiType, 0};

constexpr uint16_t kPropertyTable[] = {
    CBackgroundContext::kApiType,
    kPropPattern, kTypePattern, kAccessReadWrite, kBlockedWhenLocked, 0,
    0};
// clang-format on

}  // namespace

void CBackgroundContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CBackgroundContext", buffer, size); }

const uint16_t* CBackgroundContext::ClassTable() { return kClassTable; }
const uint16_t* CBackgroundContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CBackgroundContext::PropertyTable() { return kPropertyTable; }

// Asking for the object's own type gives the object itself, not a new one. Null stands both for an
// unknown type and for a failed allocation.
CContext* CBackgroundContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  switch (childType) {
    case kApiType:
      return this;
    case kChildFirstColor:
      return new (std::nothrow) CColorContext(fill_.First(), 0);
    // The second colour is edited by the same class as the first.
    case kChildSecondColor:
      return new (std::nothrow) CColorContext(fill_.Second(), 0);
    default:
      return nullptr;
  }
}

bool CBackgroundContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // The child can be this very object, because CreateChild returns it for its own type; there is
  // no colour to take then.
  auto* color = child != this ? dynamic_cast<CBaseColorContext*>(child) : nullptr;
  // A colour of this kind leaves the fill's colour as it was. The child is not deleted on any path
  // here.
  if (!color || color->GetColor().GetKind() == CColor::kShadowDefault) return true;
  if (childType == kChildFirstColor) fill_.First() = color->GetColor();
  if (childType == kChildSecondColor) fill_.Second() = color->GetColor();
  return true;
}

RequestStatus CBackgroundContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (static_cast<uint16_t>(id) != kPropPattern) return RequestStatus::kNotMine;
  // The answer is a signed short, so a pattern of 40000 would go out as -25536; the cast in the
  // set branch turns such a number back.
  if (operation == kOpGetProperty) return AnswerShort(request, static_cast<int16_t>(fill_.GetPattern()));
  int32_t value = 0;
  // The value is read before the fill is touched, so a failed read changes nothing.
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  fill_.SetPattern(static_cast<uint16_t>(value));
  return RequestStatus::kDone;
}

}  // namespace scx
