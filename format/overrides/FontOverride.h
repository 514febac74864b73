// A font override: the font settings a style or a markup changes, each with
// a set bit (the value applies) and a touched bit (the setting was handled),
// its merges and its stored form; and the small classification helpers the
// font table uses.
#ifndef SCX_FORMAT_FONTOVERRIDE_H
#define SCX_FORMAT_FONTOVERRIDE_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/strings/AtomString.h"
#include "core/values/Color.h"
#include "format/fonts/FontInfo.h"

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

// The face-name mapping step: the requested name is the name in use. Copies
// at most size - 1 characters and a terminator; false only when out has no
// room for the terminator.
bool MapFaceName(const char* requested, char* out, size_t size);

// The two parts of a font value that the font table interns apart: the
// attribute part (on/off bits and two selector bytes) and the font part
// (size, two words and two colours, without the face names).
struct CFontAttributePart {
  uint16_t values = 0;
  uint16_t set = 0;
  uint16_t touched = 0;
  uint8_t selectorSet = 0;
  uint8_t selectorTouched = 0;
  uint8_t selectorA = 0;
  uint8_t selectorB = 0;

  bool IsEmpty() const { return set == 0 && selectorSet == 0 && touched == 0 && selectorTouched == 0; }
  bool operator==(const CFontAttributePart&) const = default;
};

struct CFontPart {
  uint8_t set = 0;
  uint8_t touched = 0;
  int32_t size = 0;
  uint16_t fieldA = 0;
  uint16_t fieldB = 0;
  CColor color;
  CColor secondColor;

  bool Equals(const CFontPart& other) const {
    return set == other.set && touched == other.touched && size == other.size && fieldA == other.fieldA &&
           fieldB == other.fieldB && color.Equals(other.color) && secondColor.Equals(other.secondColor);
  }
};

enum class AttributeState : uint8_t { kOff = 0, kOn = 1, kInherit = 2 };

class CFontOverride {
 public:
  // Attribute bits the markup uses.
  static constexpr uint32_t kAttributeBold = 0x1;
  static constexpr uint32_t kAttributeInsertion = 0x2;
  static constexpr uint32_t kAttributeDeletion = 0x4;
  // Set and touched bits of the font part.
  static constexpr uint8_t kSize = 0x01;
  static constexpr uint8_t kFirstColor = 0x02;
  static constexpr uint8_t kSizeField = 0x04;
  static constexpr uint8_t kFieldB = 0x08;
  static constexpr uint8_t kFaceName = 0x10;
  static constexpr uint8_t kSecondColor = 0x20;
  static constexpr uint8_t kSecondFaceName = 0x40;
  static constexpr uint8_t kFontFields = 0x7F;
  // Set and touched bits of the two selector bytes; the underline kind is
  // selector A.
  static constexpr uint8_t kUnderlineKind = 0x01;
  static constexpr uint8_t kSelectorB = 0x02;
  // The attribute bits a cleared value unsets: the four on/off bits and
  // the pair.
  static constexpr uint16_t kClearedAttributes = 0x0707;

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

  const CAtomString& SecondFaceName() const { return secondFaceName_; }

  // The parts as the font table keeps them; setting a part leaves the face
  // names, setting the face names leaves the masks.
  CFontAttributePart AttributePart() const;
  void SetAttributePart(const CFontAttributePart& part);
  CFontPart FontPart() const;
  void SetFontPart(const CFontPart& part);
  void SetFaceNames(const CAtomString& face, const CAtomString& secondFace);

  // Every field unset and touched: no values, no face names.
  void ClearAll();
  // Every touched mask becomes a copy of its set mask.
  void MarkSetFieldsChanged();
  // Each field touched here goes into the target: its value when set here,
  // else the target's field is cleared; either way set as here and touched.
  void MergeInto(CFontOverride& target) const;
  // The same, leaving the merged fields untouched in the target.
  void MergeIntoUnmarked(CFontOverride& target) const;
  // Every field the base sets to an equal value becomes unset and touched.
  // Face names compare as text, case and all.
  void DropEqual(const CFontOverride& base);
  // Copies the set fields into out and leaves the others; face names are
  // cut to 127 characters.
  void GetFontInfo(CFontInfo& out) const;

  // Attribute part, font part, the two face names, u16 0; each part ends
  // with its extension blocks. False when the stream ends early.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  // 50 bytes without face names.
  size_t StoredSize(CObjectStream& stream) const;
  bool Equals(const CFontOverride& other) const;

 private:
  uint8_t FontSet() const { return static_cast<uint8_t>(colorSet_ | secondColorSet_); }
  uint8_t FontTouched() const { return static_cast<uint8_t>(colorTouched_ | secondColorTouched_); }
  void SetFontMasks(uint8_t set, uint8_t touched);
  // One font part field (by its bit): copied from another value, cleared
  // to its unset form, compared.
  void CopyFontField(uint8_t bit, const CFontOverride& from);
  void ClearFontField(uint8_t bit);
  bool FontFieldEquals(uint8_t bit, const CFontOverride& other) const;
  void Merge(CFontOverride& target, bool mark) const;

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
