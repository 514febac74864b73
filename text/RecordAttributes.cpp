// The merges and paired reads of a record's character values, and the font
// ids in force at a position: what the character appliers put into records
// and read back out of them.
#include <cstring>

#include "core/containers/ByteCoding.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectOwner.h"
#include "format/overrides/AmikakeOverride.h"
#include "format/overrides/CharacterBorderOverride.h"
#include "format/fonts/FontTable.h"
#include "format/overrides/TextAttributeOverride.h"
#include "format/overrides/TextLanguageOverride.h"
#include "format/styles/TextStyle.h"
#include "text/Paragraph.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Each kind of character value is stored in the text as one packed entry, told apart by its type
// number. A merge reads the entry at the position, merges the incoming override into it and writes
// it back, or removes it when no field is left set. A paired read starts from an initialised
// value, lets the paragraph's style fill it and applies the entry's own values last, so the caller
// gets both the combined value and the local part.
constexpr uint8_t kLanguageEntry = 5;
constexpr uint8_t kTextAttributesEntry = 4;
constexpr uint8_t kBorderEntry = 6;
constexpr uint8_t kAmikakeEntry = 7;
constexpr uint16_t kBorderEntrySize = 96;

// The border entry keeps the border's masks in its first six bytes, as the
// record's file form does.
void PackBorder(const CCharacterBorderOverride& value, uint8_t* bytes) {
  // Only bytes 0 to 5 are filled below, so the clear fixes the other 90 at zero; the caller's
  // buffer may still be uninitialised.
  std::memset(bytes, 0, kBorderEntrySize);
  EncodeU16(bytes, value.mask.values);
  EncodeU16(bytes + 2, value.mask.setHere);
  EncodeU16(bytes + 4, value.mask.touched);
}
void UnpackBorder(const uint8_t* bytes, CCharacterBorderOverride& value) {
  // Only the masks come out of the bytes; the rest of the value stays as Init leaves it. The
  // offsets must match PackBorder.
  value.Init();
  value.mask.values = DecodeU16(bytes);
  value.mask.setHere = DecodeU16(bytes + 2);
  value.mask.touched = DecodeU16(bytes + 4);
}

template <class Override, size_t N>
bool ReadOwn(const CTextPosition& at, uint8_t type, Override& own) {
  uint8_t bytes[N];
  // Done before the lookup, so a position without an entry yields an initialised override and
  // callers can ignore the result.
  own.Init();
  if (!at.GetAttribute(type, bytes, N)) return false;
  own.Unpack(bytes);
  return true;
}

template <class Override, size_t N>
uint16_t MergeEntry(CTextPosition& at, uint8_t type, const Override& value) {
  Override own;
  ReadOwn<Override, N>(at, type, own);
  value.MergeInto(own);
  // An override that sets nothing is not stored. This path answers 1 whatever the removal does,
  // while the other passes on SetAttribute's result.
  if (own.mask.setHere == 0) {
    at.RemoveAttribute(true, type);
    return 1;
  }
  uint8_t bytes[N];
  own.Pack(bytes);
  return at.SetAttribute(true, type, bytes, N);
}

// Null without a paragraph, and callers then skip the style step. GetStyle may check references
// read from a file first, which can flag the paragraph.
CTextStyle* ParagraphStyleOf(const CTextPosition& at) {
  CParagraph* paragraph = at.Paragraph();
  return paragraph ? CTextStyle::Of(paragraph->GetStyle()) : nullptr;
}

}  // namespace

uint16_t CTextPosition::MergeLanguage(const CTextLanguageOverride& value) {
  return MergeEntry<CTextLanguageOverride, CTextLanguageOverride::kPackedSize>(*this, kLanguageEntry, value);
}

uint16_t CTextPosition::MergeTextAttributes(const CTextAttributeOverride& value) {
  return MergeEntry<CTextAttributeOverride, CTextAttributeOverride::kPackedSize>(*this, kTextAttributesEntry, value);
}

uint16_t CTextPosition::MergeAmikake(const CAmikakeOverride& value) {
  return MergeEntry<CAmikakeOverride, CAmikakeOverride::kPackedSize>(*this, kAmikakeEntry, value);
}

// Follows the same steps as MergeEntry, but goes through PackBorder and UnpackBorder for the
// entry's bytes.
uint16_t CTextPosition::MergeCharBorder(const CCharacterBorderOverride& value) {
  uint8_t bytes[kBorderEntrySize];
  CCharacterBorderOverride own;
  if (GetAttribute(kBorderEntry, bytes, kBorderEntrySize)) UnpackBorder(bytes, own);
  value.MergeInto(own);
  if (own.mask.setHere == 0) {
    RemoveAttribute(true, kBorderEntry);
    return 1;
  }
  PackBorder(own, bytes);
  return SetAttribute(true, kBorderEntry, bytes, kBorderEntrySize);
}

void CTextPosition::GetLanguagePair(CTextLanguage& plain, CTextLanguageOverride& own) const {
  plain.Init();
  if (CTextStyle* style = ParagraphStyleOf(*this)) style->GetLanguage(plain.language, true);
  ReadOwn<CTextLanguageOverride, CTextLanguageOverride::kPackedSize>(*this, kLanguageEntry, own);
  // Has to come after the style's value, so that the local language wins.
  own.GetValue(plain.language);
}

void CTextPosition::GetTextAttributesPair(CTextAttributes& plain, CTextAttributeOverride& own) const {
  plain.Init();
  if (CTextStyle* style = ParagraphStyleOf(*this)) style->GetTextAttributes(plain, true);
  ReadOwn<CTextAttributeOverride, CTextAttributeOverride::kPackedSize>(*this, kTextAttributesEntry, own);
  own.GetValues(plain);
}

void CTextPosition::GetCharBorderPair(CCharacterBorder& plain, CCharacterBorderOverride& own) const {
  plain.Init();
  if (CTextStyle* style = ParagraphStyleOf(*this)) style->GetCharacterBorder(plain, true);
  uint8_t bytes[kBorderEntrySize];
  // Clears whatever the caller passed in, since nothing else writes it when there is no entry.
  own.Init();
  if (GetAttribute(kBorderEntry, bytes, kBorderEntrySize)) UnpackBorder(bytes, own);
  own.GetValues(plain);
}

void CTextPosition::GetAmikakePair(CAmikake& plain, CAmikakeOverride& own) const {
  plain.Init();
  if (CTextStyle* style = ParagraphStyleOf(*this)) style->GetAmikake(plain, true);
  ReadOwn<CAmikakeOverride, CAmikakeOverride::kPackedSize>(*this, kAmikakeEntry, own);
  own.GetValues(plain);
}

CFontTable* CTextPosition::FontTable() const {
  CObjectOwner* owner = paragraph_ ? paragraph_->Owner() : nullptr;
  // The cast also gives null when the owner has no font table or one of another class.
  return owner ? dynamic_cast<CFontTable*>(owner->GetFontTable()) : nullptr;
}

void CTextPosition::GetFontHandles(FontHandles& out) const {
  // The ids come from the paragraph style, the character style and the text itself, in that order;
  // a slot whose style is absent keeps its reset value.
  out = FontHandles();
  out.table = FontTable();
  if (CTextStyle* style = ParagraphStyleOf(*this)) out.ids[0] = style->GetEffectiveFontId();
  // The paragraph end of the last paragraph shows the font of the text
  // before it.
  CTextPosition at(*this);
  CParagraph* paragraph = Paragraph();
  // The step back moves the copy, not this position, and must precede both reads below. With the
  // end at offset 12 it moves; in an empty paragraph, at offset 0, there is no earlier record and
  // it stays.
  if (at.AtParagraphEnd() && at.RecordOffset() != 0 && paragraph && !paragraph->Next()) at.PrevRecord();
  if (CTextStyle* style = CTextStyle::Of(at.CharStyleHandle())) out.ids[1] = style->GetEffectiveFontId();
  at.GetFontId(out.ids[2]);
}

}  // namespace scx
