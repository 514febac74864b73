/*
 * Holds numbering settings in two shapes: an override whose mask says which fields are set, and a
 * plain value with every field resolved. Setters mark a field in the mask as they store its
 * contents. ApplyTo lays the set fields over a plain value, MergeInto passes touched fields to
 * another override, and DropEqual gives up those a base already supplies. The two flags live only
 * in the mask's value bits and have no member of their own.
 */
#include "format/overrides/NumberingOverride.h"

#include "core/object/ObjectStream.h"
#include "format/overrides/OverrideForm.h"

namespace scx {
namespace {

// The override's flag bits sit two above the plain value's.
constexpr int kFlagShift = 2;

}  // namespace

void CNumbering::SetFromOverride(const CNumberingOverride& value) {
  level = value.level;
  schemeLevel = value.schemeLevel;
  // Reads the value bits without looking at setHere. With values 0xB the AND keeps 0x8 and the
  // shift gives 0x2, the plain kAutomaticLevel.
  flags = static_cast<uint16_t>((value.mask.values & CNumberingOverride::kOnOffFields) >> kFlagShift);
}

void CNumberingOverride::Init() {
  mask.Clear();
  level = 1;
  schemeLevel = 1;
}

void CNumberingOverride::SetLevel(uint16_t value) {
  mask.SetBits(kLevel, COverrideMask::kOn);
  level = value;
}

void CNumberingOverride::SetSchemeLevel(uint16_t value) {
  mask.SetBits(kSchemeLevel, COverrideMask::kOn);
  schemeLevel = value;
}

void CNumberingOverride::SetFlag(uint16_t flag, bool on) {
  // Expects the override's flag constants: the plain kFirstNumbering is 0x1, which the AND would
  // turn into no bits at all.
  mask.SetBits(static_cast<uint16_t>(flag & kOnOffFields), on ? COverrideMask::kOn : COverrideMask::kOff);
}

void CNumberingOverride::ApplyTo(CNumbering& plain) const {
  if (mask.setHere & kLevel) plain.level = level;
  if (mask.setHere & kSchemeLevel) plain.schemeLevel = schemeLevel;
  for (uint16_t flag : {kFirstNumbering, kAutomaticLevel}) {
    if (!(mask.setHere & flag)) continue;
    auto plainFlag = static_cast<uint16_t>(flag >> kFlagShift);
    // A flag set to off clears the plain bit, while an inherited one was skipped above and keeps
    // what the plain value had.
    plain.flags = static_cast<uint16_t>((mask.values & flag) ? plain.flags | plainFlag : plain.flags & ~plainFlag);
  }
}

void CNumberingOverride::MergeInto(CNumberingOverride& target) const {
  uint16_t copied = MergeMaskBits(mask, target.mask, kFields, kOnOffFields);
  if (copied & kLevel) target.level = level;
  if (copied & kSchemeLevel) target.schemeLevel = schemeLevel;
}

void CNumberingOverride::DropEqual(const CNumberingOverride& base) {
  DropEqualField(mask, base.mask, kLevel, level == base.level);
  DropEqualField(mask, base.mask, kSchemeLevel, schemeLevel == base.schemeLevel);
  DropEqualOnOffBits(mask, base.mask, kOnOffFields);
}

bool CNumberingOverride::Equals(const CNumberingOverride& other) const {
  return mask.Equals(other.mask) && level == other.level && schemeLevel == other.schemeLevel;
}

void CNumberingOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) {
    stream.WriteU16(level);
    stream.WriteU16(schemeLevel);
  }
  stream.WriteEndOfBlocks();
}

bool CNumberingOverride::Read(CObjectStream& stream) {
  bool present = false;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  level = 0;
  schemeLevel = 0;
  if (present && !(stream.ReadU16(level) && stream.ReadU16(schemeLevel))) return false;
  return stream.SkipExtensionBlocks();
}

// Set: head 10, two levels 4, closing word 2, so 16 bytes; otherwise 4. The format makes no
// difference.
size_t CNumberingOverride::GetStoredSize(uint16_t) const { return OverrideHeadSize(IsPresent(mask)) + (IsPresent(mask) ? 4 : 0) + 2; }

}  // namespace scx
