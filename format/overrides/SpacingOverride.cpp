/*
 * Keeps paragraph spacing as one flag and four items, in an override form and a resolved form.
 * Masks work on two levels: the outer one covers just the flag, and each item has its own for
 * kind, amount and factor. Merging, dropping, comparing and storing therefore deal with the flag
 * and hand the rest to the items. A value counts as present when either level sets something.
 * Which items reach the stream depends on the stream's format.
 */
#include "format/overrides/SpacingOverride.h"

#include "core/object/ObjectStream.h"
#include "format/overrides/OverrideForm.h"

namespace scx {
namespace {

// This is 1.0 with 16 fraction bits, so 0x18000 would be 1.5.
constexpr int32_t kUnitFactor = 0x10000;
constexpr uint16_t kAllBits = 0xFFFF;
// Head 10, kind 2, amount 4, factor 4 and closing word 2.
constexpr size_t kItemSizeSet = 22;
constexpr size_t kItemSizeUnset = 4;
// Present word, own mask block, end word.
constexpr size_t kSpacingFrame = 2 + 8 + 2;

// Write, Read and GetStoredSize all ask here, which keeps them agreed on the items in the stream:
// format 12 holds items 0, 2 and 3, format 13 all four.
bool StoresItem(int index, uint16_t format) {
  return index != CSpacingOverride::kLateItem || format >= CSpacingOverride::kFirstFormatWithLateItem;
}

}  // namespace

void CSpacingItem::Init() {
  kind = 0;
  amount = 0;
  factor = kUnitFactor;
}

// Copies unset fields too. An override fresh from Init gives kind 3 and factor 0, where GetValues
// would leave the plain item as it was.
void CSpacingItem::SetFromOverride(const CSpacingItemOverride& value) {
  kind = value.kind;
  amount = value.amount;
  factor = value.factor;
}

void CSpacingItemOverride::Init() {
  mask.Clear();
  kind = kResetKind;
  amount = 0;
  factor = 0;
}

void CSpacingItemOverride::SetKind(uint16_t value) {
  mask.SetBits(kKind, COverrideMask::kOn);
  kind = value;
}

void CSpacingItemOverride::SetAmount(int32_t value) {
  mask.SetBits(kAmount, COverrideMask::kOn);
  amount = value;
}

void CSpacingItemOverride::SetFactor(int32_t value) {
  mask.SetBits(kFactor, COverrideMask::kOn);
  factor = value;
}

// Fields not set keep what plain already holds, so when several overrides are applied in turn the
// last one to set a field wins.
void CSpacingItemOverride::GetValues(CSpacingItem& plain) const {
  if (mask.setHere & kKind) plain.kind = kind;
  if (mask.setHere & kAmount) plain.amount = amount;
  if (mask.setHere & kFactor) plain.factor = factor;
}

void CSpacingItemOverride::MergeInto(CSpacingItemOverride& target) const {
  uint16_t copied = MergeMaskBits(mask, target.mask, kFields, 0);
  if (copied & kKind) target.kind = kind;
  if (copied & kAmount) target.amount = amount;
  if (copied & kFactor) target.factor = factor;
}

void CSpacingItemOverride::DropEqual(const CSpacingItemOverride& base) {
  DropEqualField(mask, base.mask, kKind, kind == base.kind);
  DropEqualField(mask, base.mask, kAmount, amount == base.amount);
  DropEqualField(mask, base.mask, kFactor, factor == base.factor);
}

bool CSpacingItemOverride::Equals(const CSpacingItemOverride& other) const {
  return mask.Equals(other.mask) && kind == other.kind && amount == other.amount && factor == other.factor;
}

void CSpacingItemOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) {
    stream.WriteU16(kind);
    stream.WriteU32(static_cast<uint32_t>(amount));
    stream.WriteU32(static_cast<uint32_t>(factor));
  }
  stream.WriteEndOfBlocks();
}

bool CSpacingItemOverride::Read(CObjectStream& stream) {
  bool present = false;
  // The head read clears only the mask; without this reset an item stored as absent would keep its
  // earlier kind, amount and factor.
  Reset();
  if (!ReadOverrideHead(stream, mask, present)) return false;
  if (present && !(stream.ReadU16(kind) && stream.ReadI32(amount) && stream.ReadI32(factor))) return false;
  return stream.SkipExtensionBlocks();
}

size_t CSpacingItemOverride::GetStoredSize() const { return IsSet() ? kItemSizeSet : kItemSizeUnset; }

void CSpacing::Init() {
  for (CSpacingItem& item : items) {
    item.Init();
    item.kind = CSpacingItemOverride::kResetKind;
  }
  items[0].kind = 0;
  flags = 0;
}

void CSpacing::Reset() {
  items[0].Init();
  for (int i = 1; i < kItemCount; ++i) items[i].kind = CSpacingItemOverride::kResetKind;
  flags = 0;
}

void CSpacing::SetFromOverride(const CSpacingOverride& value) {
  for (int i = 0; i < kItemCount; ++i) items[i].SetFromOverride(value.items[i]);
  // Replaces the flag bit only; other bits in flags stay.
  flags = static_cast<uint16_t>((flags & ~kFlag) | (value.mask.values & CSpacingOverride::kFlag));
}

void CSpacingOverride::Init() {
  mask.Clear();
  for (CSpacingItemOverride& item : items) item.Init();
}

void CSpacingOverride::Reset() {
  mask.Clear();
  for (CSpacingItemOverride& item : items) item.Reset();
}

void CSpacingOverride::SetFlag(bool on) { mask.SetBits(kFlag, on ? COverrideMask::kOn : COverrideMask::kOff); }

bool CSpacingOverride::HasOverrides() const {
  // An item can be set while the outer mask is empty, so both levels are looked at.
  for (const CSpacingItemOverride& item : items)
    if (item.IsSet()) return true;
  return mask.setHere != 0;
}

void CSpacingOverride::ClearAll() {
  // Unlike Reset, this leaves the fields touched: merging the result makes them inherited in the
  // target, while merging a reset value changes nothing. The items' contents stay.
  mask.SetBits(kAllBits, COverrideMask::kInherit);
  for (CSpacingItemOverride& item : items) item.mask.SetBits(kAllBits, COverrideMask::kInherit);
}

void CSpacingOverride::GetValues(CSpacing& plain) const {
  if (mask.setHere & kFlag)
    plain.flags = static_cast<uint16_t>((plain.flags & ~CSpacing::kFlag) | (mask.values & kFlag));
  for (int i = 0; i < kItemCount; ++i) items[i].GetValues(plain.items[i]);
}

void CSpacingOverride::MergeInto(CSpacingOverride& target) const {
  // The answer can be ignored: the flag is on/off, so its value travels inside the mask and is
  // never reported for copying.
  MergeMaskBits(mask, target.mask, kFlag, kFlag);
  for (int i = 0; i < kItemCount; ++i) items[i].MergeInto(target.items[i]);
}

void CSpacingOverride::DropEqual(const CSpacingOverride& base) {
  DropEqualOnOffBits(mask, base.mask, kFlag);
  for (int i = 0; i < kItemCount; ++i) items[i].DropEqual(base.items[i]);
}

bool CSpacingOverride::Equals(const CSpacingOverride& other) const {
  for (int i = 0; i < kItemCount; ++i)
    if (!items[i].Equals(other.items[i])) return false;
  return mask.Equals(other.mask);
}

void CSpacingOverride::Write(CObjectStream& stream) const {
  // WriteOverrideHead would not do here, as it looks at one mask: with only an item set it would
  // write 0 and the reader would skip the items.
  bool present = HasOverrides();
  stream.WriteU16(present ? 1 : 0);
  if (present) {
    mask.Write(stream);
    uint16_t format = stream.FormatVersion();
    for (int i = 0; i < kItemCount; ++i)
      if (StoresItem(i, format)) items[i].Write(stream);
  }
  stream.WriteEndOfBlocks();
}

bool CSpacingOverride::Read(CObjectStream& stream) {
  uint16_t present = 0;
  Reset();
  if (!stream.ReadU16(present)) return false;
  if (present) {
    if (!mask.Read(stream)) return false;
    uint16_t format = stream.FormatVersion();
    for (int i = 0; i < kItemCount; ++i)
      if (StoresItem(i, format) && !items[i].Read(stream)) return false;
  }
  return stream.SkipExtensionBlocks();
}

size_t CSpacingOverride::GetStoredSize(uint16_t format) const {
  if (!HasOverrides()) return kItemSizeUnset;
  // Unset items still take 4 bytes each. With only the flag set, format 13 gives 12 + 4 * 4 = 28
  // bytes and format 12 gives 24.
  size_t size = kSpacingFrame;
  for (int i = 0; i < kItemCount; ++i)
    if (StoresItem(i, format)) size += items[i].GetStoredSize();
  return size;
}

}  // namespace scx
