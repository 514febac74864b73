/*
 * Carries out the steps override classes share on their 16-bit masks and on the head of their
 * stored form. Merging and dropping change only the mask; contents kept outside it are the
 * caller's to move, guided by the returned bits. Writing and reading the head tell the caller
 * whether its own fields follow.
 */
#include "format/overrides/OverrideForm.h"

#include "core/object/ObjectStream.h"

namespace scx {

uint16_t MergeMaskBits(const COverrideMask& source, COverrideMask& target, uint16_t fields, uint16_t onOffFields) {
  uint16_t copied = 0;
  // 0x8000 shifted left is cut to 0 by the cast, which ends the loop after 16 bits.
  for (uint16_t bit = 1; bit; bit = static_cast<uint16_t>(bit << 1)) {
    if (!(fields & bit) || !(source.touched & bit)) continue;
    // With touched 0x3 and setHere 0x1, bit 0x2 becomes inherited in the target, and bits 0x4 and
    // up stay as the target had them.
    if (!(source.setHere & bit)) {
      target.SetBits(bit, COverrideMask::kInherit);
    } else if (onOffFields & bit) {
      target.SetBits(bit, (source.values & bit) ? COverrideMask::kOn : COverrideMask::kOff);
    } else {
      target.SetBits(bit, COverrideMask::kOn);
      copied = static_cast<uint16_t>(copied | bit);
    }
  }
  return copied;
}

void UnmarkMergedBits(const COverrideMask& source, COverrideMask& target) {
  // Only the mark goes; the target's set and value bits stay as merged.
  target.touched = static_cast<uint16_t>(target.touched & ~source.touched);
}

void DropEqualOnOffBits(COverrideMask& v, const COverrideMask& base, uint16_t onOffFields) {
  for (uint16_t bit = 1; bit; bit = static_cast<uint16_t>(bit << 1)) {
    if ((onOffFields & bit) && (base.setHere & bit) && ((v.values ^ base.values) & bit) == 0)
      v.SetBits(bit, COverrideMask::kInherit);
  }
}

bool WriteOverrideHead(CObjectStream& stream, const COverrideMask& mask) {
  bool present = IsPresent(mask);
  // Touched bits alone do not make a value present, so one that only inherits is stored as 0 and
  // loses those marks.
  stream.WriteU16(present ? 1 : 0);
  if (present) mask.Write(stream);
  return present;
}

bool ReadOverrideHead(CObjectStream& stream, COverrideMask& mask, bool& present) {
  uint16_t word = 0;
  mask.Clear();
  if (!stream.ReadU16(word)) return false;
  present = word != 0;
  return !present || mask.Read(stream);
}

}  // namespace scx
