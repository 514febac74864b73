/*
 * Gives a host the line style, width and colour of a border's sides. Make picks the class for an
 * API type; the classes share the request handling and differ here in their names and class
 * tables, while GetSideMask tells the border which sides a request concerns. Style and width are
 * read and written directly by Handle. Colour takes a detour through a child object: CreateChild
 * starts it with the border's colour, and AbsorbChild writes the child's colour back.
 */
#include "apiobjects/format/LineStyleContext.h"

#include <new>

#include "apiobjects/format/ColorContext.h"
#include "application/PropertyAnswer.h"

namespace scx {

namespace {

constexpr uint16_t kPropStyle = 42;
constexpr uint16_t kPropWidth = 11;
constexpr uint16_t kTypeStyle = 0x80d1;
constexpr uint16_t kTypeMeasurement = 0x1002;

// clang-format off
// Every member lists itself, the family and the colour.
template <uint16_t ApiType>
constexpr uint16_t kClassTable[] = {
    ApiType,
    ApiType, 0, 0,
    LineStyleContext::kFamilyApiType, 0, 0,
    LineStyleContext::kChildColor, 0, 0,
    0};

// The base lists only the family and the colour, having no side type of its own to add.
constexpr uint16_t kBaseClassTable[] = {
    LineStyleContext::kFamilyApiType,
    LineStyleContext::kFamilyApiType, 0, 0,
    LineStyleContext::kChildColor, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {LineStyleContext::kFamilyApiType, 0};

// Headed by the family's type, not by a side's: the side classes define no property table here and
// rely on this one.
constexpr uint16_t kPropertyTable[] = {
    LineStyleContext::kFamilyApiType,
    kPropStyle, kTypeStyle, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropWidth, kTypeMeasurement, kAccessReadWrite, kBlockedWhenLocked, 0,
    0};
// clang-format on

}  // namespace

// Null means either an unknown API type or a failed allocation; the caller can't tell which. The
// border must not be null, since the methods use it without a test.
LineStyleContext* LineStyleContext::Make(uint16_t apiType, CBorderSides* border, uint16_t word) {
  switch (apiType) {
    case kAllApiType:
      return new (std::nothrow) CLineStyleAllContext(border, word);
    case kLeftApiType:
      return new (std::nothrow) CLineStyleLeftContext(border, word);
    case kTopApiType:
      return new (std::nothrow) CLineStyleTopContext(border, word);
    case kRightApiType:
      return new (std::nothrow) CLineStyleRightContext(border, word);
    case kBottomApiType:
      return new (std::nothrow) CLineStyleBottomContext(border, word);
    default:
      return nullptr;
  }
}

void LineStyleContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("LineStyleContext", buffer, size); }

const uint16_t* LineStyleContext::ClassTable() { return kBaseClassTable; }
const uint16_t* LineStyleContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* LineStyleContext::PropertyTable() { return kPropertyTable; }

CContext* LineStyleContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // ClassTable is virtual and its first word is the object's own API type, so this one test lets
  // each side class recognise itself without overriding CreateChild. For the base both comparisons
  // are with the family type.
  if (childType == kFamilyApiType || childType == ClassTable()[0]) return this;
  // All and the base show the left side's colour.
  if (childType == kChildColor) return new (std::nothrow) CColorContext(border_->GetColor(GetSideMask()), word_);
  return nullptr;
}

bool LineStyleContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // The child can be this very object, since CreateChild returns it for its own types; that case
  // and any child that is not a colour object leave the border alone.
  auto* color = child != this ? dynamic_cast<CBaseColorContext*>(child) : nullptr;
  if (color && childType == kChildColor) border_->SetColor(color->GetColor(), GetSideMask());
  return true;
}

RequestStatus LineStyleContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  // Unknown ids leave before the border is touched or a value is read, for gets and sets alike.
  if (property != kPropStyle && property != kPropWidth) return RequestStatus::kNotMine;
  const uint16_t mask = GetSideMask();
  if (operation == kOpGetProperty) {
    if (property == kPropWidth) return AnswerLong(request, border_->GetWidth(mask));
    // Reading and writing use different checks: the narrow one here, CheckBorderLineStyle on a
    // set. They are not interchangeable by name alone.
    return AnswerShort(request, static_cast<int16_t>(CheckBorderLineStyleNarrow(border_->GetStyle(mask))));
  }
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  if (property == kPropWidth) {
    // The width is passed on as given, whereas a style goes through its check before it reaches
    // the border.
    border_->SetWidth(value, mask);
  } else {
    border_->SetStyle(CheckBorderLineStyle(static_cast<uint16_t>(value)), mask);
  }
  return RequestStatus::kDone;
}

void CLineStyleAllContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CLineStyleAllContext", buffer, size);
}
// Each side class returns its own instance of the table template. Its first word must be that
// class's API type, because CreateChild compares against it.
const uint16_t* CLineStyleAllContext::ClassTable() { return kClassTable<kAllApiType>; }

void CLineStyleLeftContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CLineStyleLeftContext", buffer, size);
}
const uint16_t* CLineStyleLeftContext::ClassTable() { return kClassTable<kLeftApiType>; }

void CLineStyleTopContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CLineStyleTopContext", buffer, size);
}
const uint16_t* CLineStyleTopContext::ClassTable() { return kClassTable<kTopApiType>; }

void CLineStyleRightContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CLineStyleRightContext", buffer, size);
}
const uint16_t* CLineStyleRightContext::ClassTable() { return kClassTable<kRightApiType>; }

void CLineStyleBottomContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CLineStyleTopContext", buffer, size);
}
const uint16_t* CLineStyleBottomContext::ClassTable() { return kClassTable<kBottomApiType>; }

}  // namespace scx
