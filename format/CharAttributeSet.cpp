/*
 * Clears a set of character attributes and compares it with another. A revision that is not stated
 * counts as inserted when the view records revisions.
 */
#include "format/CharAttributeSet.h"

#include "layout/ListCursor.h"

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

bool CCharAttributeSet::Equals(const CCharAttributeSet& other) const {
  // Only this set's revision is resolved; the other's is taken as it stands. The view and
  // stateByte are not compared.
  return fontId == other.fontId && EffectiveRevision() == other.revision && characterStyle == other.characterStyle &&
         textAttributes.mask.Equals(other.textAttributes.mask) &&
         textAttributes.number == other.textAttributes.number && textAttributes.length == other.textAttributes.length &&
         language.Equals(other.language) && characterSet == other.characterSet &&
         border.mask.Equals(other.border.mask) && amikake.Equals(other.amikake);
}

}  // namespace scx
