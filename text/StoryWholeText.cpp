// Operations of a story over its whole text.
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextRange.h"

namespace scx {

void CStory::DeleteAllText() {
  CTextRange range;
  GetWholeRange(range.start, range.end);
  if (range.start.IsEmpty() || range.start.Equals(range.end)) return;
  // The start stays put while the text after it goes; the end follows the
  // deletion to the last paragraph end.
  range.start.Track(true);
  range.end.Track(false);
  BeginEdit(&range.start, true);
  range.Delete(nullptr);
  EndEdit(&range.end, true);
  range.start.Untrack();
  range.end.Untrack();
}

void CStory::ForgetView(const CListCursor* view) {
  if (!view) return;
  for (CParagraph* paragraph = FirstParagraph(); paragraph; paragraph = paragraph->Next()) {
    paragraph->HideInView(view, false);
    paragraph->ShowInView(view, false);
  }
}

}  // namespace scx
