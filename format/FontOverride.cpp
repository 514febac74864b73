#include "format/FontOverride.h"

namespace scx {

void CFontOverride::Init() {
  attributeValue_ = attributeSet_ = attributeTouched_ = 0;
  underlineKind_ = byteSet_ = byteTouched_ = 0;
  colorSet_ = colorTouched_ = secondColorSet_ = secondColorTouched_ = 0;
  sizeField_ = 0;
  size_ = 0;
  firstColor_ = CColor(0, 0, 0, CColor::kAbsentSide);
  secondColor_ = CColor(0, 0, 0, CColor::kAbsentSide);
  faceName_.Release();
  secondFaceName_.Release();
}

void CFontOverride::SetAttribute(uint32_t mask, AttributeState state) {
  attributeTouched_ |= mask;
  switch (state) {
    case AttributeState::kOn:
      attributeValue_ |= mask;
      attributeSet_ |= mask;
      break;
    case AttributeState::kOff:
      attributeValue_ &= ~mask;
      attributeSet_ |= mask;
      break;
    case AttributeState::kInherit:
      attributeValue_ &= ~mask;
      attributeSet_ &= ~mask;
      break;
  }
}

void CFontOverride::SetUnderlineKind(uint8_t kind) {
  underlineKind_ = kind;
  byteSet_ |= kUnderlineKind;
  byteTouched_ |= kUnderlineKind;
}

void CFontOverride::SetFirstColor(const CColor& color) {
  firstColor_ = color;
  colorSet_ |= kFirstColor;
  colorTouched_ |= kFirstColor;
}

void CFontOverride::SetSecondColor(const CColor& color) {
  secondColor_ = color;
  colorSet_ |= kSecondColor;
  colorTouched_ |= kSecondColor;
}

void CFontOverride::SetSizeField(uint16_t size) {
  sizeField_ = size;
  secondColorSet_ |= kSizeField;
  secondColorTouched_ |= kSizeField;
}

void CFontOverride::ClearSizeField() {
  sizeField_ = 0;
  secondColorSet_ &= static_cast<uint8_t>(~kSizeField);
  secondColorTouched_ |= kSizeField;
}

void CFontOverride::SetSize(int32_t size) {
  size_ = size;
  colorSet_ |= kSize;
  colorTouched_ |= kSize;
}

void CFontOverride::SetFaceName(const char* name) {
  faceName_.SetText(name);
  colorSet_ |= kFaceName;
  colorTouched_ |= kFaceName;
}

}  // namespace scx
