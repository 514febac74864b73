// Opening and closing the outline below a paragraph in an editing view:
// the subordinate paragraphs are shown or hidden in that view alone, one
// level a step unless every level is asked for.
#include "format/styles/ParaProperty.h"
#include "text/Paragraph.h"
#include "text/TextChange.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Level 0 (no outline level) sorts below every heading.
constexpr uint16_t kUnleveled = 255;

uint16_t LevelAt(CParagraph& paragraph) {
  CTextPosition at;
  at.SetParagraph(paragraph.Handle());
  return at.GetOutlineLevel();
}

uint16_t Counted(uint16_t level) { return level == 0 ? kUnleveled : level; }

// Whether the paragraph still belongs below a heading of the level.
bool IsSubordinate(uint16_t level, uint16_t heading) { return level == 0 || level > heading; }

uint16_t ChangeOutline(CTextPosition& from, const CListCursor* view, bool expand, bool all, CTextPosition& first,
                       CTextPosition& last) {
  // Without a view there is nothing to show or hide in.
  CParagraph* paragraph = view ? from.Paragraph() : nullptr;
  const uint16_t heading = paragraph ? from.GetOutlineLevel() : 0;
  if (heading == 0) return 0;
  uint16_t step = 0;
  if (!all && !from.NextOutlineStep(view, expand, step)) return 0;
  bool changed = false;
  for (CParagraph* at = paragraph->Next(); at; at = at->Next()) {
    const uint16_t level = LevelAt(*at);
    if (!IsSubordinate(level, heading)) break;
    if (!all && Counted(level) != step) continue;
    CTextPosition there;
    there.SetParagraph(at->Handle());
    CParagraphPropertyChange notice(there, &there, CParaViewProperty::kShown);
    if (expand) {
      at->HideInView(view, false);
      at->ShowInView(view, true);
    } else {
      at->ShowInView(view, false);
      at->HideInView(view, true);
    }
    notice.Broadcast();
    if (!changed) first = there;
    last = there;
    changed = true;
  }
  if (!changed) return 0;
  if (CParagraph* shown = first.Paragraph()->PreviousAdmitted(view)) first.SetParagraph(shown->Handle());
  CParagraphTouchedChange(first, nullptr).Broadcast();
  last.ToLastRecord();
  return 1;
}

}  // namespace

bool CTextPosition::NextOutlineStep(const CListCursor* view, bool expand, uint16_t& level) const {
  CParagraph* paragraph = view ? Paragraph() : nullptr;
  const uint16_t heading = paragraph ? GetOutlineLevel() : 0;
  const uint16_t none = expand ? kUnleveled + 1 : 1;
  level = none;
  if (heading == 0) return false;
  for (CParagraph* at = paragraph->Next(); at; at = at->Next()) {
    const uint16_t own = LevelAt(*at);
    if (!IsSubordinate(own, heading)) break;
    const uint16_t counted = Counted(own);
    const bool shown = at->Admits(view);
    if (expand && !shown && counted < level) level = counted;
    if (!expand && shown && counted > level) level = counted;
  }
  return level != none;
}

uint16_t CTextPosition::ExpandOutline(const CListCursor* view, bool all, CTextPosition& first, CTextPosition& last) {
  return ChangeOutline(*this, view, true, all, first, last);
}

uint16_t CTextPosition::CollapseOutline(const CListCursor* view, bool all, CTextPosition& first,
                                        CTextPosition& last) {
  return ChangeOutline(*this, view, false, all, first, last);
}

}  // namespace scx
