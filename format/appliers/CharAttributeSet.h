// The complete character formatting at one place in the text: revision
// state, character style, font, language, text attributes, character border,
// amikake and character set, with the view that says whether edits are
// recorded as revisions. Text records are read into one; inserted text
// receives one; a set can be applied to the whole text of a content.
#ifndef SCX_FORMAT_CHARATTRIBUTESET_H
#define SCX_FORMAT_CHARATTRIBUTESET_H

#include <cstdint>

#include "format/overrides/AmikakeOverride.h"
#include "format/overrides/CharacterBorderOverride.h"
#include "format/overrides/TextAttributeOverride.h"
#include "format/overrides/TextLanguageOverride.h"

namespace scx {

class CContent;
class CListCursor;
class CObjectHandle;

class CCharAttributeSet {
 public:
  static constexpr uint32_t kInserted = 1;
  static constexpr uint32_t kDeleted = 2;
  static constexpr uint32_t kNotStated = 3;

  CCharAttributeSet() { Reset(); }
  void Reset();
  // The view, the state byte and the border lines are not compared; this
  // set's state 3 counts as 1 when its view records revisions.
  bool Equals(const CCharAttributeSet& other) const;
  // The revision state new text takes: 3 becomes 1 under a recording view.
  uint32_t EffectiveRevision() const;
  // Applies the revision state, the character style, the font and the set
  // language and text attributes to the whole text of the content, one applier each; with
  // clearFont a set without a font makes every font field inherited.
  void ApplyTo(CContent& target, bool clearFont) const;

  // Borrowed: no counts are held.
  const CListCursor* view = nullptr;
  uint32_t revision = kNotStated;
  CObjectHandle* characterStyle = nullptr;
  uint32_t fontId = 0;
  CTextLanguageOverride language;
  CTextAttributeOverride textAttributes;
  CCharacterBorderOverride border;
  CAmikakeOverride amikake;
  uint16_t characterSet = 0;
  // The story object's word (its property 570); the file reader keeps a
  // record's editor byte here.
  uint16_t stateByte = 0;
};

}  // namespace scx

#endif
