/*
 * Keeps font settings as an override: values sit beside set masks, which say what is given here,
 * and touched masks, which say what was changed, even back to inheriting. The setters update a
 * value and both its masks together, and Init empties everything. Write folds two pairs of masks
 * into one and Read splits them again, so Read and StoredSize must follow the layout in Write. The
 * Panose functions stand apart and work on plain byte arrays.
 */
#include "format/FontOverride.h"

#include "core/object/ObjectStream.h"

namespace scx {

// All zeros is a different answer from the all ones that IsPanoseWithoutClassification tests for,
// though PitchAndFamilyFromPanose gives 0 for both.
bool IsPanoseUnclassified(const CPanose& panose) {
  for (uint8_t byte : panose)
    if (byte != 0) return false;
  return true;
}

bool IsPanoseWithoutClassification(const CPanose& panose) {
  for (uint8_t byte : panose)
    if (byte != 1) return false;
  return true;
}

// Pitch goes in the low bits and family in the high four. With the presets below, serif (2, 2, 6,
// 3) gives 0x12, sans serif (2, 11, 6, 4) gives 0x22 since 11 is above 10, and monospace (2, 7, 3,
// 9) gives 0x31.
uint8_t PitchAndFamilyFromPanose(const CPanose& panose) {
  constexpr uint8_t kFixed = 1;
  constexpr uint8_t kVariable = 2;
  const uint8_t serifStyle = panose[1];
  const uint8_t proportion = panose[3];
  const uint8_t contrast = panose[4];
  switch (panose[0]) {
    case 2:
      // Tested before the serif style, or the monospace preset with its serif style 7 would come
      // out as 0x12.
      if (proportion == 9) return kFixed | 0x30;
      return static_cast<uint8_t>(kVariable | (serifStyle < 2 || serifStyle > 10 ? 0x20 : 0x10));
    case 3:
      return static_cast<uint8_t>((proportion == 3 || proportion == 9 ? kFixed : kVariable) | 0x40);
    case 4:
      return static_cast<uint8_t>((proportion == 9 ? kFixed : kVariable) | 0x50);
    case 5:
      return static_cast<uint8_t>((proportion == 3 ? kFixed : kVariable) | 0x50);
    case 6:
      // Here the pitch comes from byte 4 instead of byte 3, and no family bits are set.
      return contrast == 3 ? kFixed : kVariable;
    default:
      return 0;
  }
}

void SetSerifPanose(CPanose& panose) { panose = {2, 2, 6, 3, 5, 4, 5, 2, 3, 4}; }
void SetSansSerifPanose(CPanose& panose) { panose = {2, 11, 6, 4, 2, 2, 2, 2, 2, 4}; }
void SetMonospacePanose(CPanose& panose) { panose = {2, 7, 3, 9, 2, 2, 5, 2, 4, 4}; }

void WritePanose(CObjectStream& stream, const CPanose& panose) { stream.WriteBytes(panose.data(), panose.size()); }

bool ReadPanose(CObjectStream& stream, CPanose& panose) { return stream.ReadBytes(panose.data(), panose.size()); }

void CFontOverride::Init() {
  attributeValue_ = attributeSet_ = attributeTouched_ = 0;
  underlineKind_ = secondSelector_ = byteSet_ = byteTouched_ = 0;
  colorSet_ = colorTouched_ = secondColorSet_ = secondColorTouched_ = 0;
  sizeField_ = fieldB_ = 0;
  size_ = 0;
  firstColor_ = CColor(0, 0, 0, CColor::kAbsentSide);
  secondColor_ = CColor(0, 0, 0, CColor::kAbsentSide);
  faceName_.Release();
  secondFaceName_.Release();
}

// Keeps the value bits within the set bits. Turning 0x4 on and then to kInherit clears it from
// value and set but leaves it in touched, so the change still shows.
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

// Ends as kInherit does: not set, yet touched. The value goes back to 0 because Equals compares it
// even when unset.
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

// The font part keeps one set mask and one touched mask; field A's bit lives
// in the second colour masks here.
void CFontOverride::Write(CObjectStream& stream) const {
  // Only the low 16 bits of the attribute masks are stored.
  stream.WriteU16(static_cast<uint16_t>(attributeValue_));
  stream.WriteU16(static_cast<uint16_t>(attributeSet_));
  stream.WriteU16(static_cast<uint16_t>(attributeTouched_));
  stream.WriteU8(byteSet_);
  stream.WriteU8(byteTouched_);
  stream.WriteU8(underlineKind_);
  stream.WriteU8(secondSelector_);
  stream.WriteEndOfBlocks();
  // The masks can share a byte only while colorSet_ leaves the kSizeField bit alone: Read hands
  // that bit to secondColorSet_ and the others to colorSet_.
  stream.WriteU8(static_cast<uint8_t>(colorSet_ | secondColorSet_));
  stream.WriteU8(static_cast<uint8_t>(colorTouched_ | secondColorTouched_));
  stream.WriteU32(static_cast<uint32_t>(size_));
  stream.WriteU16(sizeField_);
  stream.WriteU16(fieldB_);
  firstColor_.Write(stream);
  secondColor_.Write(stream);
  stream.WriteEndOfBlocks();
  faceName_.Write(stream);
  secondFaceName_.Write(stream);
  stream.WriteEndOfBlocks();
}

bool CFontOverride::Read(CObjectStream& stream) {
  Init();
  uint16_t value = 0, set = 0, touched = 0;
  uint8_t fontSet = 0, fontTouched = 0;
  bool ok = stream.ReadU16(value) && stream.ReadU16(set) && stream.ReadU16(touched) && stream.ReadU8(byteSet_) &&
            stream.ReadU8(byteTouched_) && stream.ReadU8(underlineKind_) && stream.ReadU8(secondSelector_) &&
            stream.SkipExtensionBlocks() && stream.ReadU8(fontSet) && stream.ReadU8(fontTouched) &&
            stream.ReadI32(size_) && stream.ReadU16(sizeField_) && stream.ReadU16(fieldB_) &&
            firstColor_.Read(stream) && secondColor_.Read(stream) && stream.SkipExtensionBlocks() &&
            faceName_.Read(stream) && secondFaceName_.Read(stream) && stream.SkipExtensionBlocks();
  attributeValue_ = value;
  attributeSet_ = set;
  attributeTouched_ = touched;
  colorSet_ = static_cast<uint8_t>(fontSet & ~kSizeField);
  colorTouched_ = static_cast<uint8_t>(fontTouched & ~kSizeField);
  secondColorSet_ = static_cast<uint8_t>(fontSet & kSizeField);
  secondColorTouched_ = static_cast<uint8_t>(fontTouched & kSizeField);
  // The members were filled in place, so a failed read empties the override instead of leaving
  // half of it; the former content is gone either way.
  if (!ok) Init();
  return ok;
}

size_t CFontOverride::StoredSize(CObjectStream& stream) const {
  // 12 is three u16, four u8 and a u16 end mark; 28 is two u8, a u32, two u16, two colours at 8
  // bytes each and an end mark; the last 2 is the mark after the names.
  return 12 + 28 + faceName_.StoredSize(stream) + secondFaceName_.StoredSize(stream) + 2;
}

// Touched masks count too, so equal settings reached by different changes can differ. Names are
// compared by atom, not by text.
bool CFontOverride::Equals(const CFontOverride& other) const {
  return attributeValue_ == other.attributeValue_ && attributeSet_ == other.attributeSet_ &&
         attributeTouched_ == other.attributeTouched_ && underlineKind_ == other.underlineKind_ &&
         secondSelector_ == other.secondSelector_ && byteSet_ == other.byteSet_ && byteTouched_ == other.byteTouched_ &&
         colorSet_ == other.colorSet_ && colorTouched_ == other.colorTouched_ &&
         secondColorSet_ == other.secondColorSet_ && secondColorTouched_ == other.secondColorTouched_ &&
         sizeField_ == other.sizeField_ && fieldB_ == other.fieldB_ && size_ == other.size_ &&
         firstColor_.Equals(other.firstColor_) && secondColor_.Equals(other.secondColor_) &&
         faceName_.GetAtom() == other.faceName_.GetAtom() &&
         secondFaceName_.GetAtom() == other.secondFaceName_.GetAtom();
}

}  // namespace scx
