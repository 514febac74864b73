/*
 * Carries three line-break flags and one number through the same override cycle of setting,
 * merging, dropping what equals the base and storing. The flags live entirely in the mask words,
 * so the number is the one field that needs copying by hand.
 */
#include "format/overrides/KinsokuOverride.h"

#include "core/object/ObjectStream.h"
#include "format/overrides/OverrideForm.h"

namespace scx {

void CKinsoku::SetFromOverride(const CKinsokuOverride& source) {
  // Both forms use the same low three bits, so no mapping is needed.
  flags = static_cast<uint16_t>(source.mask.values & CKinsokuOverride::kOnOffFields);
  value = source.value;
}

void CKinsokuOverride::Init() {
  mask.Clear();
  value = 1;
}

void CKinsokuOverride::SetFlags(uint16_t bits, bool on) {
  mask.SetBits(static_cast<uint16_t>(bits & kOnOffFields), on ? COverrideMask::kOn : COverrideMask::kOff);
}

void CKinsokuOverride::SetValue(uint16_t v) {
  mask.SetBits(kValue, COverrideMask::kOn);
  value = v;
}

void CKinsokuOverride::GetValues(CKinsoku& plain) const {
  uint16_t set = static_cast<uint16_t>(mask.setHere & kOnOffFields);
  // Replaces just the bits set here: plain flags 5, set 3 and values 2 give 4 | 2 = 6.
  plain.flags = static_cast<uint16_t>((plain.flags & ~set) | (mask.values & set));
  if (mask.setHere & kValue) plain.value = value;
}

void CKinsokuOverride::MergeInto(CKinsokuOverride& target) const {
  if (MergeMaskBits(mask, target.mask, kFields, kOnOffFields) & kValue) target.value = value;
}

void CKinsokuOverride::DropEqual(const CKinsokuOverride& base) {
  DropEqualOnOffBits(mask, base.mask, kOnOffFields);
  DropEqualField(mask, base.mask, kValue, value == base.value);
}

void CKinsokuOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) stream.WriteU16(value);
  stream.WriteEndOfBlocks();
}

bool CKinsokuOverride::Read(CObjectStream& stream) {
  bool present = false;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  // Differs from the 1 that Init gives, so an override read back without a value is not Equals to
  // a fresh one.
  value = 0;
  if (present && !stream.ReadU16(value)) return false;
  return stream.SkipExtensionBlocks();
}

}  // namespace scx
