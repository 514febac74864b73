// A font override: the font settings a style or a markup changes, each with
// a set bit (the value applies) and a touched bit (the setting was handled).
// For now it holds what the editor markup and the foundry's default font
// change, and its stored form.
#ifndef SCX_FORMAT_FONTOVERRIDE_H
#define SCX_FORMAT_FONTOVERRIDE_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/strings/AtomString.h"
#include "core/values/Color.h"

namespace scx {

class CObjectStream;

// A face's classification in the ten bytes of the PANOSE standard: all 0
// is not classified yet, all 1 no classification.
using CPanose = std::array<uint8_t, 10>;

bool IsPanoseUnclassified(const CPanose& panose);
bool IsPanoseWithoutClassification(const CPanose& panose);
// The pitch (1 fixed, 2 variable) plus the family bits a classification
// implies; 0 for a family kind it does not know.
uint8_t PitchAndFamilyFromPanose(const CPanose& panose);
// The generic classifications of faces that have none of their own.
void SetSerifPanose(CPanose& panose);
void SetSansSerifPanose(CPanose& panose);
void SetMonospacePanose(CPanose& panose);
// The ten bytes in order, without a length.
void WritePanose(CObjectStream& stream, const CPanose& panose);
bool ReadPanose(CObjectStream& stream, CPanose& panose);

enum class AttributeState : uint8_t { kOff = 0, kOn = 1, kInherit = 2 };

class CFontOverride {
 public:
  // Attribute bits the markup uses.
  static constexpr uint32_t kAttributeBold = 0x1;
  static constexpr uint32_t kAttributeInsertion = 0x2;
  static constexpr uint32_t kAttributeDeletion = 0x4;
  // Set and touched bits of the colour mask byte.
  static constexpr uint8_t kSize = 0x01;
  static constexpr uint8_t kFirstColor = 0x02;
  static constexpr uint8_t kFaceName = 0x10;
  static constexpr uint8_t kSecondColor = 0x20;
  static constexpr uint8_t kSecondFaceName = 0x40;
  // Set and touched bits of the second colour mask byte.
  static constexpr uint8_t kSizeField = 0x04;
  // Set and touched bits of the byte fields.
  static constexpr uint8_t kUnderlineKind = 0x02;

  CFontOverride() { Init(); }
  // Clears every mask and field; colours automatic, no face names.
  void Init();

  // kOn and kOff set the bits' value and mark them set and touched; kInherit
  // removes them (value and set cleared, touched set).
  void SetAttribute(uint32_t mask, AttributeState state);
  uint32_t AttributeValue() const { return attributeValue_; }
  uint32_t AttributeSet() const { return attributeSet_; }
  uint32_t AttributeTouched() const { return attributeTouched_; }
  bool IsAttributeOn(uint32_t mask) const { return (attributeValue_ & attributeSet_ & mask) == mask; }

  uint8_t UnderlineKind() const { return underlineKind_; }
  void SetUnderlineKind(uint8_t kind);
  bool IsUnderlineKindSet() const { return (byteSet_ & kUnderlineKind) != 0; }

  const CColor& FirstColor() const { return firstColor_; }
  const CColor& SecondColor() const { return secondColor_; }
  void SetFirstColor(const CColor& color);
  void SetSecondColor(const CColor& color);
  bool IsFirstColorSet() const { return (colorSet_ & kFirstColor) != 0; }
  bool IsSecondColorSet() const { return (colorSet_ & kSecondColor) != 0; }

  uint16_t SizeField() const { return sizeField_; }
  void SetSizeField(uint16_t size);
  // Clears the field: touched, not set.
  void ClearSizeField();
  bool IsSizeFieldSet() const { return (secondColorSet_ & kSizeField) != 0; }
  bool IsSizeFieldTouched() const { return (secondColorTouched_ & kSizeField) != 0; }

  // The size (16.16 points) and the face name, each set and touched.
  int32_t Size() const { return size_; }
  void SetSize(int32_t size);
  const CAtomString& FaceName() const { return faceName_; }
  void SetFaceName(const char* name);
  uint8_t ColorSet() const { return colorSet_; }
  uint8_t ColorTouched() const { return colorTouched_; }

  // Attribute part, font part, the two face names, u16 0; each part ends
  // with its extension blocks. False when the stream ends early.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  // 50 bytes without face names.
  size_t StoredSize(CObjectStream& stream) const;
  bool Equals(const CFontOverride& other) const;

 private:
  uint32_t attributeValue_ = 0;
  uint32_t attributeSet_ = 0;
  uint32_t attributeTouched_ = 0;
  uint8_t underlineKind_ = 0;
  uint8_t secondSelector_ = 0;
  uint8_t byteSet_ = 0;
  uint8_t byteTouched_ = 0;
  uint8_t colorSet_ = 0;
  uint8_t colorTouched_ = 0;
  uint8_t secondColorSet_ = 0;
  uint8_t secondColorTouched_ = 0;
  uint16_t sizeField_ = 0;
  uint16_t fieldB_ = 0;
  int32_t size_ = 0;
  CColor firstColor_;
  CColor secondColor_;
  CAtomString faceName_;
  CAtomString secondFaceName_;
};

}  // namespace scx

#endif
