/*
 * Resets, compares and applies sets of character formatting. Applying sends one applier after
 * another over the target's whole text, and takes the font from the table that the target's owner
 * holds.
 */
#include "format/appliers/CharAttributeSet.h"

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectOwner.h"
#include "format/appliers/CharAttributeAppliers.h"
#include "format/fonts/FontTable.h"
#include "layout/Content.h"
#include "layout/lists/ListCursor.h"

namespace scx {

void CCharAttributeSet::Reset() {
  view = nullptr;
  revision = kNotStated;
  characterStyle = nullptr;
  fontId = 0;
  language.Reset();
  textAttributes.Reset();
  border.Reset();
  amikake.mask.Clear();
  characterSet = 0;
  stateByte = 0;
}

uint32_t CCharAttributeSet::EffectiveRevision() const {
  return revision == kNotStated && CListCursor::RecordsRevisions(view) ? kInserted : revision;
}

// Only this set's revision is resolved and the other's is taken as stored: with a recording view
// here, 3 matches a 1 there but not a 3, so the order of the two sets matters.
bool CCharAttributeSet::Equals(const CCharAttributeSet& other) const {
  return fontId == other.fontId && EffectiveRevision() == other.revision && characterStyle == other.characterStyle &&
         textAttributes.mask.Equals(other.textAttributes.mask) &&
         textAttributes.number == other.textAttributes.number && textAttributes.length == other.textAttributes.length &&
         language.Equals(other.language) && characterSet == other.characterSet &&
         border.mask.Equals(other.border.mask) && amikake.Equals(other.amikake);
}

void CCharAttributeSet::ApplyTo(CContent& target, bool clearFont) const {
  // State 3 is also the flag applier's mode for leaving marks alone, so that walk is left out.
  if (revision != kNotStated) {
    CCharFlagApplier flag(static_cast<uint8_t>(revision));
    target.ApplyToAll(flag);
  }
  if (characterStyle) {
    CCharStyleApplier style{CObjRef(characterStyle)};
    target.ApplyToAll(style);
  }
  CFontOverride font;
  CObjectOwner* owner = target.Handle() ? target.Handle()->Owner() : nullptr;
  auto* fonts = owner ? dynamic_cast<CFontTable*>(owner->GetFontTable()) : nullptr;
  // Id 0 means the set has no font. A nonzero id without a table, and id 0 without clearFont,
  // leave the font as constructed, and the applier still walks the text with it.
  if (fontId != 0 && fonts) {
    fonts->GetFont(fontId, font);
    font.MarkSetFieldsChanged();
  } else if (fontId == 0 && clearFont) {
    font.ClearAll();
  }
  CFontApplier fontApplier(font);
  target.ApplyToAll(fontApplier);
  if (language.mask.setHere) {
    CTextLanguageApplier applier(language);
    target.ApplyToAll(applier);
  }
  if (textAttributes.mask.setHere) {
    CTextAttributeApplier applier(textAttributes);
    target.ApplyToAll(applier);
  }
}

}  // namespace scx
