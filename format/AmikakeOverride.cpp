/*
 * Holds a fill and a kind, either as plain values or as an override whose mask says which of the
 * two are set. Setters turn a field's bit on; GetValues lays the set fields over a plain value,
 * and the merge methods carry them into another override. In the stream the fill follows the head
 * and the kind sits in an extension block of its own.
 */
#include "format/AmikakeOverride.h"

#include <vector>

#include "core/object/ObjectStream.h"
#include "format/OverrideForm.h"

namespace scx {

CFill InitialAmikakeFill() {
  CFill fill;
  fill.SetPattern(1);
  return fill;
}

void CAmikake::Init() {
  fill = InitialAmikakeFill();
  kind = 0;
}

void CAmikakeOverride::Init() {
  mask.Clear();
  fill = InitialAmikakeFill();
  kind = 0;
}

void CAmikakeOverride::SetFill(const CFill& value) {
  mask.SetBits(kFill, COverrideMask::kOn);
  fill = value;
}

void CAmikakeOverride::SetKind(uint16_t value) {
  mask.SetBits(kKind, COverrideMask::kOn);
  kind = value;
}

void CAmikakeOverride::GetValues(CAmikake& plain) const {
  if (mask.setHere & kFill) plain.fill = fill;
  if (mask.setHere & kKind) plain.kind = kind;
}

// MergeMaskBits settles the masks first and answers the copied bits; values follow only for those.
void CAmikakeOverride::MergeInto(CAmikakeOverride& target) const {
  uint16_t copied = MergeMaskBits(mask, target.mask, kFields, 0);
  if (copied & kFill) target.fill = fill;
  if (copied & kKind) target.kind = kind;
}

void CAmikakeOverride::MergeIntoUnmarked(CAmikakeOverride& target) const {
  MergeInto(target);
  UnmarkMergedBits(mask, target.mask);
}

void CAmikakeOverride::DropEqual(const CAmikakeOverride& base) {
  DropEqualField(mask, base.mask, kFill, fill.Equals(base.fill));
  DropEqualField(mask, base.mask, kKind, kind == base.kind);
}

bool CAmikakeOverride::Equals(const CAmikakeOverride& other) const {
  return mask.Equals(other.mask) && fill.Equals(other.fill) && kind == other.kind;
}

void CAmikakeOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) fill.Write(stream);
  // The 2 is the block's length in bytes, just the kind, which is written even when
  // WriteOverrideHead answers false.
  stream.WriteU16(2);
  stream.WriteU16(kind);
  stream.WriteEndOfBlocks();
}

bool CAmikakeOverride::Read(CObjectStream& stream) {
  bool present = false;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  if (present && !fill.Read(stream)) return false;
  kind = 0;
  uint16_t length = 0;
  if (!stream.ReadU16(length)) return false;
  if (length == 0) return true;  // that zero was the end mark
  // The kind comes only from a block long enough to hold it; the rest of
  // the block is passed over within the record.
  if (length >= 2) {
    if (!stream.ReadU16(kind)) return false;
    length = static_cast<uint16_t>(length - 2);
  }
  // A length of 6 leaves 4 bytes to pass over after the kind; a length of 1 leaves the kind 0 and
  // passes over that byte.
  std::vector<uint8_t> rest(length);
  if (length && !stream.ReadBytes(rest.data(), length)) return false;
  return stream.SkipExtensionBlocks();
}

}  // namespace scx
