/*
 * Keeps the character attributes, selectors, sizes, colours and face names that one level sets,
 * and resolves them into a CFontInfo. For each item a set bit says whether this level decides it,
 * and a touched bit says whether it was changed, including a change back to inheriting.
 * GetFontInfo follows the set bits, while merging follows the touched bits, so a cleared field is
 * passed on as a clearing. DropEqual turns values that match a base into such clearings. The font
 * fields share one mask in stored form, but the size field's bit is kept in a separate pair of
 * members here, which SetFontMasks splits off.
 */
#include "format/overrides/FontOverride.h"

#include <cstring>

#include "core/object/ObjectStream.h"

namespace scx {
namespace {

// ClearAll, Merge and DropEqual walk the font fields through this table, so a field missing from
// it would be skipped by all three.
constexpr uint8_t kFontBits[] = {CFontOverride::kSize,     CFontOverride::kFirstColor,  CFontOverride::kSizeField,
                                 CFontOverride::kFieldB,   CFontOverride::kFaceName,    CFontOverride::kSecondColor,
                                 CFontOverride::kSecondFaceName};
// The on/off attributes compare one by one, the pair together.
constexpr uint16_t kAttributeGroups[] = {0x0001, 0x0002, 0x0004, 0x0400, 0x0300};

const CColor kAutomatic(0, 0, 0, CColor::kAbsentSide);

// Equal atoms settle it without reading text. A missing name matches only another missing name;
// two different atoms still match when their text is the same.
bool SameText(const CAtomString& a, const CAtomString& b) {
  if (a.GetAtom() == b.GetAtom()) return true;
  if (a.GetAtom() == kNoAtom || b.GetAtom() == kNoAtom) return false;
  return std::strcmp(a.GetText(), b.GetText()) == 0;
}

void CopyFaceText(const CAtomString& name, char (&out)[CFontInfo::kFaceNameSize]) {
  // A name without an atom gives an empty string, so the output is terminated either way.
  if (!MapFaceName(name.GetAtom() == kNoAtom ? "" : name.GetText(), out, sizeof out)) out[0] = '\0';
}

}  // namespace

// Copies at most size - 1 bytes and always terminates: "Arial" into 4 bytes becomes "Ari". A null
// request gives an empty name and still succeeds; only a missing or zero-sized output fails.
bool MapFaceName(const char* requested, char* out, size_t size) {
  if (!out || size == 0) return false;
  size_t n = 0;
  if (requested) {
    while (n + 1 < size && requested[n] != '\0') ++n;
    // memmove allows the name to be mapped in place, with the source and output overlapping.
    std::memmove(out, requested, n);
  }
  out[n] = '\0';
  return true;
}

// True only when all ten digits are 0, which PANOSE uses for "any".
bool IsPanoseUnclassified(const CPanose& panose) {
  for (uint8_t byte : panose)
    if (byte != 0) return false;
  return true;
}

// True only when all ten digits are 1, the PANOSE value for "no fit".
bool IsPanoseWithoutClassification(const CPanose& panose) {
  for (uint8_t byte : panose)
    if (byte != 1) return false;
  return true;
}

// Builds a Windows pitch-and-family byte: pitch in the low bits, family in the high four. The
// first PANOSE digit picks the kind of typeface, and the later digits are read according to it,
// which is why the fixed-pitch test differs from case to case.
uint8_t PitchAndFamilyFromPanose(const CPanose& panose) {
  constexpr uint8_t kFixed = 1;
  constexpr uint8_t kVariable = 2;
  const uint8_t serifStyle = panose[1];
  const uint8_t proportion = panose[3];
  const uint8_t contrast = panose[4];
  switch (panose[0]) {
    case 2:
      // Fixed pitch is tested before the serif style, so a monospaced face is 0x31 whatever its
      // serifs. The presets below give 0x31 for {2, 7, 3, 9}, 0x12 for {2, 2, 6, 3} and 0x22 for
      // {2, 11, 6, 4}, whose 11 lies outside the serif range 2 to 10.
      if (proportion == 9) return kFixed | 0x30;
      return static_cast<uint8_t>(kVariable | (serifStyle < 2 || serifStyle > 10 ? 0x20 : 0x10));
    case 3:
      return static_cast<uint8_t>((proportion == 3 || proportion == 9 ? kFixed : kVariable) | 0x40);
    case 4:
      return static_cast<uint8_t>((proportion == 9 ? kFixed : kVariable) | 0x50);
    case 5:
      return static_cast<uint8_t>((proportion == 3 ? kFixed : kVariable) | 0x50);
    case 6:
      // This kind takes its pitch from the fifth digit and reports no family.
      return contrast == 3 ? kFixed : kVariable;
    default:
      // Zero states neither pitch nor family.
      return 0;
  }
}

void SetSerifPanose(CPanose& panose) { panose = {2, 2, 6, 3, 5, 4, 5, 2, 3, 4}; }
void SetSansSerifPanose(CPanose& panose) { panose = {2, 11, 6, 4, 2, 2, 2, 2, 2, 4}; }
void SetMonospacePanose(CPanose& panose) { panose = {2, 7, 3, 9, 2, 2, 5, 2, 4, 4}; }

void WritePanose(CObjectStream& stream, const CPanose& panose) { stream.WriteBytes(panose.data(), panose.size()); }

bool ReadPanose(CObjectStream& stream, CPanose& panose) { return stream.ReadBytes(panose.data(), panose.size()); }

// Leaves nothing set and nothing touched, so merging a fresh value changes nothing in the target.
// ClearAll differs: it marks what it clears as touched.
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

// The touched bit goes on in every state, inherit included, so that a merge carries the return to
// inheriting. Off and inherit both clear the value bit; only the set bit tells them apart. For
// mask 0x0002, off leaves value 0 and set 0x0002, while inherit leaves both 0.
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

// This field's bits go into the second pair of masks, not the one used for the size and the
// colours.
void CFontOverride::SetSizeField(uint16_t size) {
  sizeField_ = size;
  secondColorSet_ |= kSizeField;
  secondColorTouched_ |= kSizeField;
}

void CFontOverride::ClearSizeField() {
  sizeField_ = 0;
  secondColorSet_ &= static_cast<uint8_t>(~kSizeField);
  // Stays touched although no longer set, so a merge clears the target's size field too.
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

// Takes the low 16 bits of each attribute mask, together with the two selectors and their own
// masks.
CFontAttributePart CFontOverride::AttributePart() const {
  return CFontAttributePart{static_cast<uint16_t>(attributeValue_),
                            static_cast<uint16_t>(attributeSet_),
                            static_cast<uint16_t>(attributeTouched_),
                            byteSet_,
                            byteTouched_,
                            underlineKind_,
                            secondSelector_};
}

void CFontOverride::SetAttributePart(const CFontAttributePart& part) {
  attributeValue_ = part.values;
  attributeSet_ = part.set;
  attributeTouched_ = part.touched;
  byteSet_ = part.selectorSet;
  byteTouched_ = part.selectorTouched;
  underlineKind_ = part.selectorA;
  secondSelector_ = part.selectorB;
}

// The masks here include the face name bits, but the names themselves are not in the part. Whoever
// restores it has to call SetFaceNames as well, or the bits will describe whatever names the
// object already holds.
CFontPart CFontOverride::FontPart() const {
  return CFontPart{FontSet(), FontTouched(), size_, sizeField_, fieldB_, firstColor_, secondColor_};
}

void CFontOverride::SetFontPart(const CFontPart& part) {
  SetFontMasks(part.set, part.touched);
  size_ = part.size;
  sizeField_ = part.fieldA;
  fieldB_ = part.fieldB;
  firstColor_ = part.color;
  secondColor_ = part.secondColor;
}

// Changes the names alone; their set and touched bits come from SetFontMasks.
void CFontOverride::SetFaceNames(const CAtomString& face, const CAtomString& secondFace) {
  faceName_.Assign(face);
  secondFaceName_.Assign(secondFace);
}

// Replaces both masks whole rather than adding to them. Callers changing several fields gather the
// bits in locals and call this once at the end.
void CFontOverride::SetFontMasks(uint8_t set, uint8_t touched) {
  colorSet_ = static_cast<uint8_t>(set & ~kSizeField);
  colorTouched_ = static_cast<uint8_t>(touched & ~kSizeField);
  secondColorSet_ = static_cast<uint8_t>(set & kSizeField);
  secondColorTouched_ = static_cast<uint8_t>(touched & kSizeField);
}

// Copies the value but no mask bits; the caller keeps the masks in step.
void CFontOverride::CopyFontField(uint8_t bit, const CFontOverride& from) {
  switch (bit) {
    case kSize: size_ = from.size_; break;
    case kFirstColor: firstColor_ = from.firstColor_; break;
    case kSizeField: sizeField_ = from.sizeField_; break;
    case kFieldB: fieldB_ = from.fieldB_; break;
    case kFaceName: faceName_.Assign(from.faceName_); break;
    case kSecondColor: secondColor_ = from.secondColor_; break;
    case kSecondFaceName: secondFaceName_.Assign(from.secondFaceName_); break;
    default: break;
  }
}

// Puts the value back to its default without touching the masks, so that an unset field holds no
// leftover that Equals would notice.
void CFontOverride::ClearFontField(uint8_t bit) {
  switch (bit) {
    case kSize: size_ = 0; break;
    case kFirstColor: firstColor_ = kAutomatic; break;
    case kSizeField: sizeField_ = 0; break;
    case kFieldB: fieldB_ = 0; break;
    case kFaceName: faceName_.Release(); break;
    case kSecondColor: secondColor_ = kAutomatic; break;
    case kSecondFaceName: secondFaceName_.Release(); break;
    default: break;
  }
}

bool CFontOverride::FontFieldEquals(uint8_t bit, const CFontOverride& other) const {
  switch (bit) {
    case kSize: return size_ == other.size_;
    case kFirstColor: return firstColor_.Equals(other.firstColor_);
    case kSizeField: return sizeField_ == other.sizeField_;
    case kFieldB: return fieldB_ == other.fieldB_;
    case kFaceName: return SameText(faceName_, other.faceName_);
    case kSecondColor: return secondColor_.Equals(other.secondColor_);
    case kSecondFaceName: return SameText(secondFaceName_, other.secondFaceName_);
    default: return false;
  }
}

// Makes every font field and both selectors inherit and marks them as touched, so a merge clears
// them in the target as well. Of the attributes only those in kClearedAttributes are affected; the
// others keep their state.
void CFontOverride::ClearAll() {
  for (uint8_t bit : kFontBits) ClearFontField(bit);
  SetFontMasks(0, kFontFields);
  attributeValue_ &= ~uint32_t{kClearedAttributes};
  attributeSet_ &= ~uint32_t{kClearedAttributes};
  attributeTouched_ |= kClearedAttributes;
  underlineKind_ = secondSelector_ = 0;
  byteSet_ = 0;
  byteTouched_ |= kUnderlineKind | kSelectorB;
}

// Makes the touched bits equal to the set bits. Every set value is then passed on by a merge,
// while earlier clearings lose their mark and are no longer passed on.
void CFontOverride::MarkSetFieldsChanged() {
  SetFontMasks(FontSet(), FontSet());
  attributeTouched_ = attributeSet_;
  byteTouched_ = byteSet_;
}

// Goes by what was touched here: a touched and set field replaces the target's, a touched but
// unset one clears it, and an untouched one is left alone. If this value cleared the first colour
// and the target has one, the target's becomes automatic and unset. With mark the target's touched
// bits go on for those fields, otherwise they go off.
void CFontOverride::Merge(CFontOverride& target, bool mark) const {
  uint8_t set = target.FontSet();
  uint8_t touched = target.FontTouched();
  const uint8_t mine = FontTouched();
  for (uint8_t bit : kFontBits) {
    if (!(mine & bit)) continue;
    if (FontSet() & bit) {
      target.CopyFontField(bit, *this);
      set |= bit;
    } else {
      target.ClearFontField(bit);
      set &= static_cast<uint8_t>(~bit);
    }
    touched = mark ? (touched | bit) : (touched & static_cast<uint8_t>(~bit));
  }
  target.SetFontMasks(set, touched);

  const uint32_t bits = attributeTouched_;
  // Takes the touched bits from here and keeps the rest. With 0x0002 touched and off here, a
  // target value of 0x0003 becomes 0x0001.
  target.attributeValue_ = (target.attributeValue_ & ~bits) | (attributeValue_ & bits);
  target.attributeSet_ = (target.attributeSet_ & ~bits) | (attributeSet_ & bits);
  target.attributeTouched_ = mark ? (target.attributeTouched_ | bits) : (target.attributeTouched_ & ~bits);

  struct Selector {
    uint8_t bit;
    uint8_t CFontOverride::*field;
  };
  // Both selectors follow the same rule as the font fields, reached through member pointers, with
  // 0 as the cleared value.
  for (Selector s : {Selector{kUnderlineKind, &CFontOverride::underlineKind_},
                     Selector{kSelectorB, &CFontOverride::secondSelector_}}) {
    if (!(byteTouched_ & s.bit)) continue;
    const bool isSet = (byteSet_ & s.bit) != 0;
    target.*s.field = isSet ? this->*s.field : 0;
    target.byteSet_ = isSet ? (target.byteSet_ | s.bit) : (target.byteSet_ & static_cast<uint8_t>(~s.bit));
    target.byteTouched_ =
        mark ? (target.byteTouched_ | s.bit) : (target.byteTouched_ & static_cast<uint8_t>(~s.bit));
  }
}

void CFontOverride::MergeInto(CFontOverride& target) const {
  if (&target != this) Merge(target, true);
}

// Merging into itself has to be skipped: it would wipe the touched bits of this very value.
void CFontOverride::MergeIntoUnmarked(CFontOverride& target) const {
  if (&target != this) Merge(target, false);
}

void CFontOverride::DropEqual(const CFontOverride& base) {
  // Compared with itself every set field would match and be dropped.
  if (&base == this) return;
  uint8_t set = FontSet();
  uint8_t touched = FontTouched();
  for (uint8_t bit : kFontBits) {
    // Both levels must set the field to equal values. If the base leaves it unset, the value
    // stays, since the base does not guarantee it.
    if (!(set & bit) || !(base.FontSet() & bit) || !FontFieldEquals(bit, base)) continue;
    ClearFontField(bit);
    set &= static_cast<uint8_t>(~bit);
    touched |= bit;
  }
  SetFontMasks(set, touched);

  for (uint16_t group : kAttributeGroups) {
    const uint32_t mine = attributeSet_ & group;
    // The base must set exactly the same bits of the group, not merely some of them.
    if (!mine || (base.attributeSet_ & group) != mine) continue;
    // For the pair 0x0300, set in both, a value of 0x0100 against 0x0300 keeps both bits although
    // one of them agrees.
    if ((attributeValue_ & mine) != (base.attributeValue_ & mine)) continue;
    attributeValue_ &= ~mine;
    attributeSet_ &= ~mine;
    attributeTouched_ |= mine;
  }

  // The selectors drop on the same terms: set on both sides and equal. The touched bit records the
  // drop.
  if ((byteSet_ & base.byteSet_ & kUnderlineKind) && underlineKind_ == base.underlineKind_) {
    underlineKind_ = 0;
    byteSet_ &= static_cast<uint8_t>(~kUnderlineKind);
    byteTouched_ |= kUnderlineKind;
  }
  if ((byteSet_ & base.byteSet_ & kSelectorB) && secondSelector_ == base.secondSelector_) {
    secondSelector_ = 0;
    byteSet_ &= static_cast<uint8_t>(~kSelectorB);
    byteTouched_ |= kSelectorB;
  }
}

// Writes only what this level sets, so out must already hold the values of the levels below; bits
// and fields not set here pass through unchanged.
void CFontOverride::GetFontInfo(CFontInfo& out) const {
  const uint16_t bits = static_cast<uint16_t>(attributeSet_);
  out.attributes = static_cast<uint16_t>((out.attributes & ~bits) | (attributeValue_ & bits));
  if (byteSet_ & kUnderlineKind) out.selectorA = underlineKind_;
  if (byteSet_ & kSelectorB) out.selectorB = secondSelector_;
  const uint8_t set = FontSet();
  if (set & kSize) out.size = size_;
  if (set & kFirstColor) out.color = firstColor_;
  if (set & kSecondColor) out.secondColor = secondColor_;
  if (set & kSizeField) out.fieldA = sizeField_;
  if (set & kFieldB) out.fieldB = fieldB_;
  if (set & kFaceName) CopyFaceText(faceName_, out.faceName);
  if (set & kSecondFaceName) CopyFaceText(secondFaceName_, out.secondFaceName);
}

// The font part keeps one set mask and one touched mask; field A's bit lives
// in the second colour masks here.
void CFontOverride::Write(CObjectStream& stream) const {
  stream.WriteU16(static_cast<uint16_t>(attributeValue_));
  stream.WriteU16(static_cast<uint16_t>(attributeSet_));
  stream.WriteU16(static_cast<uint16_t>(attributeTouched_));
  stream.WriteU8(byteSet_);
  stream.WriteU8(byteTouched_);
  stream.WriteU8(underlineKind_);
  stream.WriteU8(secondSelector_);
  stream.WriteEndOfBlocks();
  stream.WriteU8(FontSet());
  stream.WriteU8(FontTouched());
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

// Reads in the order Write uses, stopping at the first failure because of the && chain. The masks
// go through locals, since the members are wider or split differently from the stored ones.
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
  SetFontMasks(fontSet, fontTouched);
  // A partly read font is thrown away, so after a failure the value sets nothing.
  if (!ok) Init();
  return ok;
}

size_t CFontOverride::StoredSize(CObjectStream& stream) const {
  // The attribute section takes 12 bytes: three words, four bytes and its end mark. The font
  // section takes 28: two mask bytes, a 4-byte size, two words, two colours of 8 and an end mark.
  // The last 2 close the names. No presence word precedes them, so an empty override costs the
  // same fixed bytes.
  return 12 + 28 + faceName_.StoredSize(stream) + secondFaceName_.StoredSize(stream) + 2;
}

// Stricter than the test in DropEqual: touched bits count, unset values count, and names must
// share an atom rather than just their text.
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
