/*
 * Keeps one language id beside a mask that tells whether this level sets it, so the id counts only
 * while kLanguage is in the mask. Merging works on the mask first, and the id follows only when
 * the mask helper says its bit has to move. The stream form drops the id of an unset value, while
 * the packed form has a fixed place for all four words.
 */
#include "format/overrides/TextLanguageOverride.h"

#include "core/containers/ByteCoding.h"
#include "core/object/ObjectStream.h"
#include "format/overrides/OverrideForm.h"

namespace scx {

void CTextLanguage::Write(CObjectStream& stream) const {
  stream.WriteU16(language);
  stream.WriteEndOfBlocks();
}

bool CTextLanguage::Read(CObjectStream& stream) { return stream.ReadU16(language) && stream.SkipExtensionBlocks(); }

void CTextLanguageOverride::Init() {
  mask.Clear();
  language = 0;
}

void CTextLanguageOverride::SetLanguage(uint16_t id) {
  mask.SetBits(kLanguage, COverrideMask::kOn);
  language = id;
}

void CTextLanguageOverride::GetValue(uint16_t& out) const {
  // Leaves out alone when the language is inherited, so the caller puts the fallback there
  // beforehand.
  if (mask.setHere & kLanguage) out = language;
}

void CTextLanguageOverride::MergeInto(CTextLanguageOverride& target) const {
  if (MergeMaskBits(mask, target.mask, kLanguage, 0) & kLanguage) target.language = language;
}

void CTextLanguageOverride::MergeIntoUnmarked(CTextLanguageOverride& target) const {
  MergeInto(target);
  UnmarkMergedBits(mask, target.mask);
}

void CTextLanguageOverride::DropEqual(const CTextLanguageOverride& base) {
  DropEqualField(mask, base.mask, kLanguage, language == base.language);
}

bool CTextLanguageOverride::Equals(const CTextLanguageOverride& other) const {
  // The id is compared even when neither side sets it, so a leftover id makes two unset values
  // differ.
  return mask.Equals(other.mask) && language == other.language;
}

void CTextLanguageOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) stream.WriteU16(language);
  stream.WriteEndOfBlocks();
}

bool CTextLanguageOverride::Read(CObjectStream& stream) {
  bool present = false;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  if (!present) {
    // Clears what the object held before the read; the end word still follows and is read below.
    Reset();
  } else if (!stream.ReadU16(language)) {
    return false;
  }
  return stream.SkipExtensionBlocks();
}

size_t CTextLanguageOverride::GetStoredSize(uint16_t) const {
  // Has to match Write: the head, 2 bytes for the id only when it is present, and 2 for the end
  // word.
  return OverrideHeadSize(IsPresent(mask)) + (IsPresent(mask) ? 2 : 0) + 2;
}

void CTextLanguageOverride::Pack(uint8_t* bytes) const {
  EncodeU16(bytes, mask.values);
  EncodeU16(bytes + 2, mask.setHere);
  EncodeU16(bytes + 4, mask.touched);
  EncodeU16(bytes + 6, language);
}

void CTextLanguageOverride::Unpack(const uint8_t* bytes) {
  mask.values = DecodeU16(bytes);
  mask.setHere = DecodeU16(bytes + 2);
  mask.touched = DecodeU16(bytes + 4);
  language = DecodeU16(bytes + 6);
}

}  // namespace scx
