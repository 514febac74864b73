/*
 * Resolves eight paragraph break flags and a name from overrides into a plain CBreaks. The
 * override has no flag field: the mask's values hold the flags and setHere tells which of them
 * this level decides. Both SetFromOverride and GetValues go through the flags in kApplyOrder and
 * switch them on with TurnOn, so a later flag clears the earlier ones it excludes.
 */
#include "format/overrides/BreaksOverride.h"

#include "core/object/ObjectStream.h"
#include "core/strings/AtomTable.h"
#include "format/overrides/OverrideForm.h"

namespace scx {
namespace {

// Flags are applied in this order, so 6 wins over 1 and 4, 5 over 0 and 3.
constexpr uint16_t kApplyOrder[] = {0, 1, 2, 3, 4, 6, 5, 7};

// The exclusion works both ways: 5 against 0 and 3, 6 against 1 and 4. Flags 2 and 7 exclude
// nothing.
uint16_t ExcludedBy(uint16_t flag) {
  switch (flag) {
    case 0:
    case 3:
      return 1u << 5;
    case 1:
    case 4:
      return 1u << 6;
    case 6:
      return (1u << 1) | (1u << 4);
    case 5:
      return (1u << 0) | (1u << 3);
    default:
      return 0;
  }
}

void NameText(const CAtomString& name, std::string& out) {
  // Without an atom the caller's string keeps its old text; it is not emptied.
  if (name.GetAtom() == kNoAtom) return;
  const char* text = name.GetText();
  out = text ? text : "";
}

}  // namespace

// With flags 0x09 (0 and 3), turning on 5 gives 0x20. Turning on 0 after that gives 0x01; flag 3
// does not come back.
void CBreaks::TurnOn(uint16_t flag) { flags = static_cast<uint16_t>((flags & ~ExcludedBy(flag)) | (1u << flag)); }

// Reads the flag values whether or not they are set here. Values of 0x21 switch on flag 0, then
// flag 5 clears it, leaving 0x20.
void CBreaks::SetFromOverride(const CBreaksOverride& value) {
  for (uint16_t flag : kApplyOrder) {
    if (value.mask.values & (1u << flag))
      TurnOn(flag);
    else
      flags = static_cast<uint16_t>(flags & ~(1u << flag));
  }
  name.Assign(value.name);
}

void CBreaks::GetNameText(std::string& out) const { NameText(name, out); }

void CBreaksOverride::Init() {
  mask.Clear();
  name.Release();
}

void CBreaksOverride::SetFlags(uint16_t bits, bool on) {
  mask.SetBits(static_cast<uint16_t>(bits & kOnOffFields), on ? COverrideMask::kOn : COverrideMask::kOff);
}

void CBreaksOverride::SetName(const char* text) {
  name.SetText(text);
  mask.SetBits(kName, COverrideMask::kOn);
}

void CBreaksOverride::SetNameAtom(int32_t atom) {
  name.SetAtom(atom);
  mask.SetBits(kName, COverrideMask::kOn);
}

void CBreaksOverride::GetNameText(std::string& out) const { NameText(name, out); }

void CBreaksOverride::GetValues(CBreaks& plain) const {
  for (uint16_t flag : kApplyOrder) {
    uint16_t bit = static_cast<uint16_t>(1u << flag);
    // An unset flag leaves the plain one alone, yet a set flag may still clear an inherited one:
    // 0x20 with flag 3 set on becomes 0x08.
    if (!(mask.setHere & bit)) continue;
    if (mask.values & bit)
      plain.TurnOn(flag);
    else
      plain.flags = static_cast<uint16_t>(plain.flags & ~bit);
  }
  if (mask.setHere & kName) plain.name.Assign(name);
}

void CBreaksOverride::MergeInto(CBreaksOverride& target) const {
  // The flags live in the mask and are merged with it, so the name is the one value left to copy.
  if (MergeMaskBits(mask, target.mask, kFields, kOnOffFields) & kName) target.name.Assign(name);
}

void CBreaksOverride::DropEqual(const CBreaksOverride& base) {
  DropEqualOnOffBits(mask, base.mask, kOnOffFields);
  DropEqualField(mask, base.mask, kName, name.GetAtom() == base.name.GetAtom());
}

bool CBreaksOverride::Equals(const CBreaksOverride& other) const {
  return mask.Equals(other.mask) && name.GetAtom() == other.name.GetAtom();
}

void CBreaksOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) name.Write(stream);
  stream.WriteEndOfBlocks();
}

bool CBreaksOverride::Read(CObjectStream& stream) {
  bool present = false;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  if (present && !name.Read(stream)) return false;
  return stream.SkipExtensionBlocks();
}

size_t CBreaksOverride::GetStoredSize(CObjectStream& stream) const {
  return IsPresent(mask) ? 12 + name.StoredSize(stream) : 4;
}

}  // namespace scx
