/*
 * Keeps a paragraph's border as an override, where eight mask bits cover one field each, and as a
 * plain value with everything resolved. Lines, shadow and spacing are whole objects, set, merged
 * and compared as one field each, while the five numbers have a bit apiece. ApplyTo and MergeInto
 * copy only what the mask lets through; SetFromOverride copies everything. Write and Read must
 * keep the same field order, and GetStoredSize has to follow any change to it.
 */
#include "format/overrides/ParaBorderOverride.h"

#include "core/object/ObjectStream.h"
#include "format/overrides/OverrideForm.h"

namespace scx {
namespace {

// Lines without a colour of their own.
constexpr uint16_t kNoColor = 100;
// Mask block, shadow, spacing, the five values and the end, besides the
// present word and the line set.
constexpr size_t kStoredSizeWithoutLines = 2 + 8 + (CColor::kStoredSize + 8 + 2) + CFourSides::kStoredSize + 3 * 2 + 2 * 4 + 2;
// The present word and the closing word, 2 bytes each.
constexpr size_t kStoredSizeUnset = 4;

// Every side is marked in the line set's own set mask, yet none is present. That inner mask is
// separate from the override's kLines bit, which says whether the line set as a whole is set.
CBorderSides NoLines() {
  CBorderSides lines;
  lines.SetSetMask(kAllSides);
  lines.ClearSides(kAllSides);
  CColor none;
  none.Init(kNoColor);
  lines.SetColor(none, kAllSides);
  lines.SetPresenceMask(0);
  return lines;
}

bool ShadowEquals(const CShadowValue& a, const CShadowValue& b) {
  return a.Color().Equals(b.Color()) && a.GetFirstOffset() == b.GetFirstOffset() &&
         a.GetSecondOffset() == b.GetSecondOffset();
}

}  // namespace

void CParaBorder::Init() {
  lines = CBorderSides();
  lines.SetSetMask(kAllSides);
  shadow.Init();
  spacing.Clear();
  for (int32_t& value : values) value = 0;
}

void CParaBorder::Clear() {
  shadow.Reset();
  // An empty presence mask is enough for HasBorder to find no line; the line set's other contents
  // stay.
  lines.SetPresenceMask(0);
  spacing.Clear();
  for (int32_t& value : values) value = 0;
}

void CParaBorder::SetFromOverride(const CParaBorderOverride& value) {
  lines = value.lines;
  shadow = value.shadow;
  spacing = value.spacing;
  for (int i = 0; i < kValueCount; ++i) values[i] = value.values[i];
}

bool CParaBorder::HasBorder() const {
  // A shadow counts by its offsets alone, so a shadow colour with both offsets 0 makes no border.
  return lines.GetPresenceMask() != 0 || shadow.GetFirstOffset() != 0 || shadow.GetSecondOffset() != 0;
}

void CParaBorderOverride::Init() {
  mask.Clear();
  lines = NoLines();
  shadow.Init();
  spacing.Clear();
  for (int32_t& value : values) value = 0;
}

void CParaBorderOverride::ClearAll() {
  mask.Clear();
  // NoLines marks all sides again, so the current set mask is saved here and put back after.
  // Shadow and spacing keep their contents, which ApplyTo ignores while their bits are unset.
  uint16_t sides = lines.GetSetMask();
  lines = NoLines();
  lines.SetSetMask(sides);
  for (int32_t& value : values) value = 0;
}

void CParaBorderOverride::SetLines(const CBorderSides& value) {
  mask.SetBits(kLines, COverrideMask::kOn);
  lines = value;
}

void CParaBorderOverride::SetShadow(const CShadowValue& value) {
  mask.SetBits(kShadow, COverrideMask::kOn);
  shadow = value;
}

void CParaBorderOverride::SetSpacing(const CFourSides& value) {
  mask.SetBits(kSpacing, COverrideMask::kOn);
  spacing = value;
}

void CParaBorderOverride::SetValue(int index, int32_t value) {
  // An index outside 0 to 4 is ignored. Index 4 gives bit 0x80, the last one in kFields; 5 would
  // give 0x100 and write past the array.
  if (index < 0 || index >= kValueCount) return;
  mask.SetBits(ValueBit(index), COverrideMask::kOn);
  values[index] = value;
}

void CParaBorderOverride::ApplyTo(CParaBorder& plain) const {
  if (mask.setHere & kLines) plain.lines = lines;
  if (mask.setHere & kShadow) plain.shadow = shadow;
  if (mask.setHere & kSpacing) plain.spacing = spacing;
  for (int i = 0; i < kValueCount; ++i)
    if (mask.setHere & ValueBit(i)) plain.values[i] = values[i];
}

void CParaBorderOverride::MergeInto(CParaBorderOverride& target) const {
  // No field here is on/off, hence the 0: each field that is touched and set comes back in copied.
  // Its contents must then be moved, or the target would mark as set a value it never received.
  uint16_t copied = MergeMaskBits(mask, target.mask, kFields, 0);
  if (copied & kLines) target.lines = lines;
  if (copied & kShadow) target.shadow = shadow;
  if (copied & kSpacing) target.spacing = spacing;
  for (int i = 0; i < kValueCount; ++i)
    if (copied & ValueBit(i)) target.values[i] = values[i];
}

void CParaBorderOverride::DropEqual(const CParaBorderOverride& base) {
  DropEqualField(mask, base.mask, kLines, lines.Equals(base.lines));
  DropEqualField(mask, base.mask, kShadow, ShadowEquals(shadow, base.shadow));
  DropEqualField(mask, base.mask, kSpacing, spacing.Equals(base.spacing));
  for (int i = 0; i < kValueCount; ++i) DropEqualField(mask, base.mask, ValueBit(i), values[i] == base.values[i]);
}

// Contents count even where the mask leaves them unset, so two overrides that apply alike can
// still be unequal.
bool CParaBorderOverride::Equals(const CParaBorderOverride& other) const {
  if (!mask.Equals(other.mask)) return false;
  for (int i = 0; i < kValueCount; ++i)
    if (values[i] != other.values[i]) return false;
  return spacing.Equals(other.spacing) && lines.Equals(other.lines) && ShadowEquals(shadow, other.shadow);
}

void CParaBorderOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) {
    lines.Write(stream);
    shadow.Write(stream);
    spacing.Write(stream);
    for (int i = 0; i < kValueCount; ++i) {
      // The first three values keep only their low 16 bits: 70000 is stored as 4464.
      if (i < kNarrowValues)
        stream.WriteU16(static_cast<uint16_t>(values[i]));
      else
        stream.WriteU32(static_cast<uint32_t>(values[i]));
    }
  }
  stream.WriteEndOfBlocks();
}

bool CParaBorderOverride::Read(CObjectStream& stream) {
  bool present = false;
  // After this a false return can leave the value partly read, since the mask and any earlier
  // fields are already replaced.
  if (!ReadOverrideHead(stream, mask, present)) return false;
  if (!present) {
    ClearAll();
  } else {
    if (!lines.Read(stream) || !shadow.Read(stream) || !spacing.Read(stream)) return false;
    for (int i = 0; i < kValueCount; ++i) {
      if (i < kNarrowValues) {
        uint16_t narrow = 0;
        if (!stream.ReadU16(narrow)) return false;
        // Widened without a sign, so these values come back in the range 0 to 65535.
        values[i] = narrow;
      } else if (!stream.ReadI32(values[i])) {
        return false;
      }
    }
  }
  return stream.SkipExtensionBlocks();
}

size_t CParaBorderOverride::GetStoredSize(uint16_t format) const {
  // Of the fields, only the line set has a size that depends on the format.
  return IsPresent(mask) ? kStoredSizeWithoutLines + lines.StoredSize(format) : kStoredSizeUnset;
}

}  // namespace scx
