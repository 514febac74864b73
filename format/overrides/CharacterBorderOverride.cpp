/*
 * Carries a border around characters as four separately set fields: the lines, their distances and
 * two extra lengths. Setters store a value and switch its mask bit on, GetValues copies the set
 * fields onto a plain CCharacterBorder, and MergeInto passes them to another override. Write and
 * Read must keep the same field order, since nothing in the body names a field.
 */
#include "format/overrides/CharacterBorderOverride.h"

#include "core/object/ObjectStream.h"
#include "format/overrides/OverrideForm.h"

namespace scx {

CBorderSides InitialCharacterBorderLines() {
  CBorderSides lines;
  lines.SetSetMask(kAllSides);
  return lines;
}

void CCharacterBorder::Init() {
  lines = InitialCharacterBorderLines();
  distances.Clear();
  firstExtra = secondExtra = 0;
}

// Reset does most of the work; the distances are cleared here because Reset has to leave them
// alone for Read.
void CCharacterBorderOverride::Init() {
  Reset();
  distances.Clear();
}

void CCharacterBorderOverride::Reset() {
  mask.Clear();
  lines = InitialCharacterBorderLines();
  firstExtra = secondExtra = 0;
}

void CCharacterBorderOverride::SetLines(const CBorderSides& value) {
  mask.SetBits(kLines, COverrideMask::kOn);
  lines = value;
}

void CCharacterBorderOverride::SetDistances(const CFourSides& value) {
  mask.SetBits(kDistances, COverrideMask::kOn);
  distances = value;
}

void CCharacterBorderOverride::SetFirstExtra(int32_t value) {
  mask.SetBits(kFirstExtra, COverrideMask::kOn);
  firstExtra = value;
}

void CCharacterBorderOverride::SetSecondExtra(int32_t value) {
  mask.SetBits(kSecondExtra, COverrideMask::kOn);
  secondExtra = value;
}

void CCharacterBorderOverride::GetValues(CCharacterBorder& plain) const {
  if (mask.setHere & kLines) plain.lines = lines;
  if (mask.setHere & kDistances) plain.distances = distances;
  if (mask.setHere & kFirstExtra) plain.firstExtra = firstExtra;
  if (mask.setHere & kSecondExtra) plain.secondExtra = secondExtra;
}

void CCharacterBorderOverride::MergeInto(CCharacterBorderOverride& target) const {
  // Only the fields reported as copied are written; the target's other values stay.
  uint16_t copied = MergeMaskBits(mask, target.mask, kFields, 0);
  if (copied & kLines) target.lines = lines;
  if (copied & kDistances) target.distances = distances;
  if (copied & kFirstExtra) target.firstExtra = firstExtra;
  if (copied & kSecondExtra) target.secondExtra = secondExtra;
}

void CCharacterBorderOverride::MergeIntoUnmarked(CCharacterBorderOverride& target) const {
  MergeInto(target);
  UnmarkMergedBits(mask, target.mask);
}

// Each field is judged by itself, so equal lines can be dropped while differing distances stay.
void CCharacterBorderOverride::DropEqual(const CCharacterBorderOverride& base) {
  DropEqualField(mask, base.mask, kLines, lines.Equals(base.lines));
  DropEqualField(mask, base.mask, kDistances, distances.Equals(base.distances));
  DropEqualField(mask, base.mask, kFirstExtra, firstExtra == base.firstExtra);
  DropEqualField(mask, base.mask, kSecondExtra, secondExtra == base.secondExtra);
}

// The comparison takes in unset fields and the whole mask, so it is stricter than giving the same
// resolved border.
bool CCharacterBorderOverride::Equals(const CCharacterBorderOverride& other) const {
  return mask.Equals(other.mask) && firstExtra == other.firstExtra && secondExtra == other.secondExtra &&
         distances.Equals(other.distances) && lines.Equals(other.lines);
}

void CCharacterBorderOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) {
    lines.Write(stream);
    distances.Write(stream);
    // The cast keeps the bit pattern, so a negative length survives: -5 goes out as 0xFFFFFFFB and
    // ReadI32 brings it back as -5.
    stream.WriteU32(static_cast<uint32_t>(firstExtra));
    stream.WriteU32(static_cast<uint32_t>(secondExtra));
  }
  stream.WriteEndOfBlocks();
}

bool CCharacterBorderOverride::Read(CObjectStream& stream) {
  bool present = false;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  if (!present) {
    // An absent record must not leave lines or extra lengths from an earlier use of this object.
    Reset();
  } else if (!lines.Read(stream) || !distances.Read(stream) || !stream.ReadI32(firstExtra) ||
             !stream.ReadI32(secondExtra)) {
    // A failure part way leaves the fields before it already overwritten, so the value should not
    // be used after false.
    return false;
  }
  return stream.SkipExtensionBlocks();
}

size_t CCharacterBorderOverride::GetStoredSize(uint16_t format) const {
  // The 38 takes in the two 4-byte extra lengths, the distances, the head and the end mark; only
  // the lines vary with the format.
  return IsPresent(mask) ? 38 + lines.StoredSize(format) : 4;
}

}  // namespace scx
