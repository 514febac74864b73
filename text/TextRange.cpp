#include "text/TextRange.h"

namespace scx {

void CTextRange::InitEmpty() {
  start.Clear();
  end.Clear();
}

void CTextRange::InitCollapsed(const CTextPosition& position) {
  start = position;
  end = position;
}

void CTextRange::InitOrdered(const CListCursor* view, const CTextPosition& a, const CTextPosition& b) {
  SetOrdered(view, a, b);
}

void CTextRange::SetOrdered(const CListCursor*, const CTextPosition& a, const CTextPosition& b) {
  if (a.IsBeforeOrAt(b)) {
    start = a;
    end = b;
  } else {
    start = b;
    end = a;
  }
  Normalise();
}

// Within one paragraph; moving ends between paragraphs comes with stories.
void CTextRange::Normalise() {
  if (start.IsEmpty() || end.IsEmpty()) return;
  for (;;) {
    if (!start.AtRecordEnd() || start.AtParagraphEnd() || !start.IsBefore(end)) break;
    CTextPosition next(start);
    if (!next.NextRecord()) break;
    start = next;
  }
  for (;;) {
    if (!end.AtRecordStart() || end.RecordOffset() == 0 || !end.IsAfter(start)) break;
    CTextPosition previous(end);
    if (!previous.PrevRecord()) break;
    end = previous;
  }
  if (start.Equals(end) && start.AtRecordEnd() && !start.AtParagraphEnd()) {
    CTextPosition next(start);
    if (next.NextRecord()) {
      start = next;
      end = next;
    }
  }
}

int CTextRange::Locate(const CTextPosition& position) const {
  if (position.ParagraphHandle() != start.ParagraphHandle() && position.ParagraphHandle() != end.ParagraphHandle())
    return 0;
  if (position.IsBefore(start)) return 1;
  if (position.IsAfter(end)) return 3;
  return 2;
}

}  // namespace scx
