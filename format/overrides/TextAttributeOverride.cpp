/*
 * Keeps a group of on/off flags, a number and a length as an override and as a plain value. The
 * flags exist only as mask bits, and PlainBit closes the gap in their numbering on the way to the
 * plain value. MergeInto and MergeIntoUnmarked pass changes to another override, the second
 * without leaving them marked as touched. Write and Read use a stream form that depends on the
 * format, Pack and Unpack a fixed form of 12 bytes.
 */
#include "format/overrides/TextAttributeOverride.h"

#include "core/containers/ByteCoding.h"
#include "core/object/ObjectStream.h"
#include "format/overrides/OverrideForm.h"

namespace scx {
namespace {

// Write, Read and GetStoredSize test this alike; they must agree on whether the length is there.
constexpr uint16_t kFirstLengthFormat = 11;

// Override bit to plain flag bit: 0-3 stay, 5-9 become 4-8.
uint16_t PlainBit(uint16_t bit) { return bit < 0x10 ? bit : static_cast<uint16_t>(bit >> 1); }

}  // namespace

void CTextAttributes::SetFromOverride(const CTextAttributeOverride& value) {
  flags = 0;
  // Looks at bits 0 to 9: 0x20 arrives as 0x10 and 0x200 as 0x100. The kOnOffFields test comes
  // first because PlainBit would turn 0x10 into 0x8, which is already the place of bit 3.
  for (uint16_t bit = 1; bit < 0x400; bit = static_cast<uint16_t>(bit << 1))
    if ((CTextAttributeOverride::kOnOffFields & bit) && (value.mask.values & bit))
      flags = static_cast<uint16_t>(flags | PlainBit(bit));
  number = value.number;
  length = value.length;
}

void CTextAttributeOverride::Init() {
  mask.Clear();
  number = 0;
  length = 0;
}

void CTextAttributeOverride::SetFlags(uint32_t bits, bool on) {
  mask.SetBits(static_cast<uint16_t>(bits & kOnOffFields), on ? COverrideMask::kOn : COverrideMask::kOff);
}

void CTextAttributeOverride::SetNumber(uint16_t value) {
  mask.SetBits(kNumber, COverrideMask::kOn);
  number = value;
}

void CTextAttributeOverride::SetLength(int32_t value) {
  mask.SetBits(kLength, COverrideMask::kOn);
  length = value;
}

void CTextAttributeOverride::GetValues(CTextAttributes& plain) const {
  for (uint16_t bit = 1; bit < 0x400; bit = static_cast<uint16_t>(bit << 1)) {
    if (!(kOnOffFields & bit) || !(mask.setHere & bit)) continue;
    // With plain flags 0x3, setHere 0x21 and values 0x20, bit 0 is cleared and 0x20 sets plain
    // 0x10, giving 0x12; plain bit 1 is inherited and stays.
    if (mask.values & bit)
      plain.flags = static_cast<uint16_t>(plain.flags | PlainBit(bit));
    else
      plain.flags = static_cast<uint16_t>(plain.flags & ~PlainBit(bit));
  }
  if (mask.setHere & kNumber) plain.number = number;
  if (mask.setHere & kLength) plain.length = length;
}

void CTextAttributeOverride::MergeInto(CTextAttributeOverride& target) const {
  uint16_t copied = MergeMaskBits(mask, target.mask, kFields, kOnOffFields);
  if (copied & kNumber) target.number = number;
  if (copied & kLength) target.length = length;
}

void CTextAttributeOverride::MergeIntoUnmarked(CTextAttributeOverride& target) const {
  // The merge has to come first, since it marks the fields it changes as touched. Marks the target
  // already had on those fields go too: a source touched 0x3 takes a target's 0x7 to 0x4.
  MergeInto(target);
  UnmarkMergedBits(mask, target.mask);
}

void CTextAttributeOverride::DropEqual(const CTextAttributeOverride& base) {
  DropEqualOnOffBits(mask, base.mask, kOnOffFields);
  DropEqualField(mask, base.mask, kNumber, number == base.number);
  DropEqualField(mask, base.mask, kLength, length == base.length);
}

bool CTextAttributeOverride::Equals(const CTextAttributeOverride& other) const {
  return mask.Equals(other.mask) && number == other.number && length == other.length;
}

// Afterwards a merge passes nothing on for these flags, because MergeMaskBits skips untouched
// bits. InheritFlags5to9 keeps them touched instead, so a merge makes them inherited in the
// target.
void CTextAttributeOverride::ForgetFlags5to9() {
  mask.values = static_cast<uint16_t>(mask.values & ~kFlags5to9);
  mask.setHere = static_cast<uint16_t>(mask.setHere & ~kFlags5to9);
  mask.touched = static_cast<uint16_t>(mask.touched & ~kFlags5to9);
}

void CTextAttributeOverride::InheritFlags5to9() { mask.SetBits(kFlags5to9, COverrideMask::kInherit); }

void CTextAttributeOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) {
    stream.WriteU16(number);
    if (stream.FormatVersion() >= kFirstLengthFormat) stream.WriteU32(static_cast<uint32_t>(length));
  }
  stream.WriteEndOfBlocks();
}

bool CTextAttributeOverride::Read(CObjectStream& stream) {
  bool present = false;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  if (!present) {
    Reset();
  } else {
    // Formats below 11 carry no length, so it becomes 0 here and no earlier value is left over.
    length = 0;
    if (!stream.ReadU16(number)) return false;
    if (stream.FormatVersion() >= kFirstLengthFormat && !stream.ReadI32(length)) return false;
  }
  return stream.SkipExtensionBlocks();
}

size_t CTextAttributeOverride::GetStoredSize(uint16_t format) const {
  if (!IsPresent(mask)) return 4;
  // From format 11 this is 10 + 2 + 4 + 2 = 18 bytes, before that 14.
  return OverrideHeadSize(true) + 2 + (format >= kFirstLengthFormat ? 4 : 0) + 2;
}

// Needs room for 12 bytes, at the offsets Unpack reads back. There is no present word, so touched
// marks survive even when nothing is set, unlike in Write.
void CTextAttributeOverride::Pack(uint8_t* bytes) const {
  EncodeU16(bytes, mask.values);
  EncodeU16(bytes + 2, mask.setHere);
  EncodeU16(bytes + 4, mask.touched);
  EncodeU16(bytes + 6, number);
  EncodeU32(bytes + 8, static_cast<uint32_t>(length));
}

void CTextAttributeOverride::Unpack(const uint8_t* bytes) {
  mask.values = DecodeU16(bytes);
  mask.setHere = DecodeU16(bytes + 2);
  mask.touched = DecodeU16(bytes + 4);
  number = DecodeU16(bytes + 6);
  // The cast restores the sign: a length of -1 is packed as 0xFFFFFFFF and comes back as -1.
  length = static_cast<int32_t>(DecodeU32(bytes + 8));
}

}  // namespace scx
