/*
 * Holds an alignment setting as three values and a mask that says which of them are set, and
 * merges, compares and stores such settings. Setters mark a field in the mask as they store it;
 * GetValues and MergeInto then pass on marked fields only.
 */
#include "format/overrides/AlignmentOverride.h"

#include "core/object/ObjectStream.h"
#include "format/overrides/OverrideForm.h"

namespace scx {

// Takes all three values whatever the mask says, unlike GetValues, which leaves unmarked fields of
// the plain form alone.
void CAlignment::SetFromOverride(const CAlignmentOverride& value) {
  kind = value.kind;
  length = value.length;
  number = value.number;
}

// Kinds 0 to 6 become 1 to 7, and 0 answers any other kind.
uint16_t AlignmentToApi(uint8_t kind) { return kind <= 6 ? static_cast<uint16_t>(kind + 1) : 0; }

// Undoes AlignmentToApi for 1 to 7: 4 gives kind 3. Both 1 and every value out of range give kind
// 0.
uint8_t AlignmentFromApi(uint16_t value) { return value >= 2 && value <= 7 ? static_cast<uint8_t>(value - 1) : 0; }

void CAlignmentOverride::Init() {
  mask.Clear();
  kind = 0;
  length = 0;
  number = 0;
}

void CAlignmentOverride::SetKind(uint8_t value) {
  mask.SetBits(kKind, COverrideMask::kOn);
  kind = value;
}

void CAlignmentOverride::SetLength(int32_t value) {
  mask.SetBits(kLength, COverrideMask::kOn);
  length = value;
}

void CAlignmentOverride::SetNumber(int16_t value) {
  mask.SetBits(kNumber, COverrideMask::kOn);
  number = value;
}

void CAlignmentOverride::GetValues(CAlignment& plain) const {
  if (mask.setHere & kKind) plain.kind = kind;
  if (mask.setHere & kLength) plain.length = length;
  if (mask.setHere & kNumber) plain.number = number;
}

void CAlignmentOverride::MergeInto(CAlignmentOverride& target) const {
  // The mask merge decides which fields pass and returns their bits; the values must follow
  // exactly those bits to stay in step with the target's mask.
  uint16_t copied = MergeMaskBits(mask, target.mask, kFields, 0);
  if (copied & kKind) target.kind = kind;
  if (copied & kLength) target.length = length;
  if (copied & kNumber) target.number = number;
}

void CAlignmentOverride::DropEqual(const CAlignmentOverride& base) {
  DropEqualField(mask, base.mask, kKind, kind == base.kind);
  DropEqualField(mask, base.mask, kLength, length == base.length);
  DropEqualField(mask, base.mask, kNumber, number == base.number);
}

bool CAlignmentOverride::Equals(const CAlignmentOverride& other) const {
  // Values count even where the mask leaves them unset.
  return mask.Equals(other.mask) && kind == other.kind && length == other.length && number == other.number;
}

void CAlignmentOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) {
    stream.WriteU16(kind);
    stream.WriteU32(static_cast<uint32_t>(length));
    stream.WriteU16(static_cast<uint16_t>(number));
  }
  stream.WriteEndOfBlocks();
}

bool CAlignmentOverride::Read(CObjectStream& stream) {
  bool present = false;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  // Cleared first, so that a stored override without fields does not keep values from before the
  // read.
  kind = 0;
  length = 0;
  number = 0;
  if (present) {
    uint16_t wide = 0;
    if (!stream.ReadU16(wide) || !stream.ReadI32(length) || !stream.ReadI16(number)) return false;
    kind = static_cast<uint8_t>(wide);
  }
  return stream.SkipExtensionBlocks();
}

size_t CAlignmentOverride::GetStoredSize(uint16_t) const { return IsPresent(mask) ? 20 : 4; }

}  // namespace scx
