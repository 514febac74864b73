// A font or a character style set over a range (a member of CTextRange):
// records are cut at the range's ends, each record takes the value, and
// records that now match merge again.
#include "format/appliers/AttributeApplier.h"
#include "format/overrides/FontOverride.h"
#include "format/fonts/FontTable.h"
#include "text/TextElementKind.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {

uint16_t CTextRange::ApplyCharAttributes(const CFontOverride* font, CObjectHandle* characterStyle,
                                         CAttributeApplier* applier) {
  if (start.IsEmpty() || end.IsEmpty()) return 0;
  // Both ends follow the splits and merges, so the range stays good.
  const bool trackStart = !start.IsTracked();
  const bool trackEnd = !end.IsTracked();
  if (trackStart) start.Track(true);
  if (trackEnd) end.Track(false);
  uint16_t answer = 1;
  CTextPosition at(start);
  at.ClearFlags(CTextPosition::kTracked | CTextPosition::kSticky);
  if (!at.SplitRecord()) answer = 0;
  // An end strictly inside a mergeable record cuts it; the end then stands
  // at the end of the first piece.
  if (answer && !end.AtRecordStart() && !end.AtRecordEnd() && (end.KindFlags() & CTextElementKind::kMergeable)) {
    CTextPosition cut(end);
    cut.ClearFlags(CTextPosition::kTracked | CTextPosition::kSticky);
    if (!cut.SplitRecord()) {
      answer = 0;
    } else {
      CTextPosition back(cut);
      back.PrevRecord();
      back.ToRecordEnd();
      end = back;
    }
  }
  if (answer && at.AtRecordEnd() && !at.AtRecordStart() && at.IsBefore(end)) at.NextRecord(nullptr);
  for (size_t guard = 0; answer && guard < 0xFFFFFFF && at.IsBefore(end); ++guard) {
    if (applier && applier->AppliesInsideFrames()) applier->ApplyToEmbedded(at);
    if (font) {
      CFontTable* table = at.FontTable();
      uint32_t own = 0;
      at.GetFontId(own);
      CFontOverride value;
      if (table) table->GetFont(own, value);
      font->MergeIntoUnmarked(value);
      if (!table || !at.SetFontId(table->AddFont(value))) answer = 0;
    }
    if (answer && characterStyle && !at.SetCharStyleRef(characterStyle)) answer = 0;
    if (!answer) break;
    at.MergeWithPrevious();
    if (!at.NextRecord(nullptr)) break;
  }
  if (trackStart) start.Untrack();
  if (trackEnd) end.Untrack();
  CTextPosition last(end);
  last.ClearFlags(CTextPosition::kTracked | CTextPosition::kSticky);
  last.MergeWithNext();
  return answer;
}

}  // namespace scx
