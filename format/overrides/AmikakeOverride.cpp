/*
 * Keeps a character shading's fill and kind as fields that a level may set or leave alone, with a
 * mask to tell which. Each setter stores its value and switches the mask bit on together;
 * GetValues lays the set fields over a plain CAmikake, so levels have to be applied from the base
 * upwards. MergeInto and DropEqual work on two overrides. The state is saved either to a stream
 * through Write and Read or to a fixed record through Pack and Unpack.
 */
#include "format/overrides/AmikakeOverride.h"

#include <vector>

#include "core/containers/ByteCoding.h"
#include "core/object/ObjectStream.h"
#include "format/overrides/OverrideForm.h"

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

// Values count even where the mask leaves them unset, so equal masks over different leftover fills
// compare unequal.
bool CAmikakeOverride::Equals(const CAmikakeOverride& other) const {
  return mask.Equals(other.mask) && fill.Equals(other.fill) && kind == other.kind;
}

void CAmikakeOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) fill.Write(stream);
  // The 2 is the byte length of the block holding the kind; the end mark follows it.
  stream.WriteU16(2);
  stream.WriteU16(kind);
  stream.WriteEndOfBlocks();
}

bool CAmikakeOverride::Read(CObjectStream& stream) {
  bool present = false;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  if (present && !fill.Read(stream)) return false;
  // Cleared first, because a record that ends here or has a one-byte block brings no kind, and the
  // old one would stay.
  kind = 0;
  uint16_t length = 0;
  if (!stream.ReadU16(length)) return false;
  if (length == 0) return true;  // that zero was the end mark
  // The kind comes only from a block long enough to hold it; the rest of
  // the block is passed over within the record.
  if (length >= 2) {
    if (!stream.ReadU16(kind)) return false;
    // A block of 6 gives 2 bytes to the kind and leaves 4 to pass over.
    length = static_cast<uint16_t>(length - 2);
  }
  std::vector<uint8_t> rest(length);
  if (length && !stream.ReadBytes(rest.data(), length)) return false;
  return stream.SkipExtensionBlocks();
}

namespace {

void PackColor(uint8_t* bytes, const CColor& color) {
  EncodeU16(bytes, color.GetRed());
  EncodeU16(bytes + 2, color.GetGreen());
  EncodeU16(bytes + 4, color.GetBlue());
  EncodeU16(bytes + 6, color.GetKind());
}

CColor UnpackColor(const uint8_t* bytes) {
  return CColor(DecodeU16(bytes), DecodeU16(bytes + 2), DecodeU16(bytes + 4), DecodeU16(bytes + 6));
}

}  // namespace

// The buffer must hold kPackedSize bytes: four words, two colours of 8 bytes at 8 and 16, and the
// kind at 24. Unpack relies on the same offsets.
void CAmikakeOverride::Pack(uint8_t* bytes) const {
  EncodeU16(bytes, mask.values);
  EncodeU16(bytes + 2, mask.setHere);
  EncodeU16(bytes + 4, mask.touched);
  EncodeU16(bytes + 6, fill.GetPattern());
  PackColor(bytes + 8, fill.First());
  PackColor(bytes + 16, fill.Second());
  EncodeU16(bytes + 24, kind);
}

void CAmikakeOverride::Unpack(const uint8_t* bytes) {
  mask.values = DecodeU16(bytes);
  mask.setHere = DecodeU16(bytes + 2);
  mask.touched = DecodeU16(bytes + 4);
  fill.SetPattern(DecodeU16(bytes + 6));
  fill.First() = UnpackColor(bytes + 8);
  fill.Second() = UnpackColor(bytes + 16);
  kind = DecodeU16(bytes + 24);
}

}  // namespace scx
