// Pasting a whole story into another at a position (a member of
// CTextPosition): the source's paragraphs move over, the position's
// paragraph is split around them and joined again.
#include "format/appliers/CharAttributeSet.h"
#include "layout/lists/ListCursor.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {

uint16_t CTextPosition::InsertStory(const CCharAttributeSet& attributes, CStory& source, bool keepFinalEnd,
                                    bool joinTail) {
  CStory* story = Story();
  if (!story || &source == story || !IsEditable()) return 0;
  const CListCursor* view = attributes.view;
  // Text the file reader still owes must arrive before its paragraphs
  // change story: a paragraph joined into another would never get it.
  for (CParagraph* at = source.FirstParagraph(); at; at = at->Next()) at->DeliverPendingContent();

  const bool hadNoDelivery = (flags_ & kNoDelivery) != 0;
  SetFlags(kNoDelivery);
  CObjectHandle* keptStyle =
      (story->ContentFlags() & CStory::kOneParagraphStyle) ? Paragraph()->GetStyle() : nullptr;
  CParagraph* firstHalf = Paragraph();
  CObjRef holdFirstHalf(firstHalf->Handle());
  CTextPosition startOfParagraph;
  startOfParagraph.SetParagraph(firstHalf->Handle());
  const bool paragraphWasEmpty = startOfParagraph.AtParagraphEnd();

  CCharAttributeSet here;
  GetCharAttributes(here, true);
  here.view = view;
  if (!SplitParagraph(here, true)) {
    if (!hadNoDelivery) ClearFlags(kNoDelivery);
    return 0;
  }
  SetParagraph(firstHalf->Handle());
  ToLastRecord();

  CParagraph* first = source.FirstAdmittedParagraph(view);
  CParagraph* last = source.LastParagraph();
  CObjRef holdFirst(first->Handle());
  CObjRef holdLast(last->Handle());
  CTextRange inserted;
  inserted.start.SetFlags(kNoDelivery);
  inserted.start.SetParagraph(first->Handle());
  inserted.end.SetFlags(kNoDelivery);
  inserted.end.SetParagraph(last->Handle());
  inserted.end.ToLastRecord();
  inserted.start.Track(true);
  inserted.end.Track(false);

  inserted.BeforeAnchorChange();
  story->InsertChainAfter(source, firstHalf);
  source.MoveCursorsTo(*story);

  CTextPosition& end = inserted.end;
  if (!joinTail && end.AtParagraphEnd() && end.Paragraph() == last) {
    if (!keepFinalEnd) {
      end.NextParagraph(nullptr);
    } else if (last->Admits(view)) {
      end.ToRecordEnd();
    } else {
      end.NextParagraph(view);
    }
  } else {
    // A join takes away the paragraph end: a last paragraph without one
    // (a copy made without it) gets one first, so that no text goes.
    CTextPosition join(end);
    CCharAttributeSet reset;
    if (!join.AtParagraphEnd()) join.EnsureParagraphEnd(reset);
    if (!join.AtParagraphEnd() || !join.JoinParagraphs(view, paragraphWasEmpty, true)) join.EnsureParagraphEnd(reset);
  }

  CTextPosition head;
  head.SetParagraph(firstHalf->Handle());
  // The position's paragraph keeps its own formatting.
  head.JoinParagraphs(view, true, true);
  if (keptStyle) {
    CTextPosition at(inserted.start);
    for (size_t guard = 0; guard < 0xFFFFFF; ++guard) {
      at.SetParagraphStyle(keptStyle, false);
      if (at.ParagraphHandle() == end.ParagraphHandle() || !at.NextParagraph(nullptr)) break;
    }
  }
  source.DetachParagraphs();
  inserted.AfterAnchorChange(attributes);
  inserted.start.Untrack();
  end.Untrack();
  *this = end;
  if (hadNoDelivery)
    SetFlags(kNoDelivery);
  else
    ClearFlags(kNoDelivery);
  return 1;
}

}  // namespace scx
