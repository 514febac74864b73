/*
 * Works on the text between two positions: orders and normalises the ends, deletes what lies
 * between them, accepts or rejects its revisions and tells where another position lies. Delete and
 * ReviewRevisions go record by record and switch tracking on for both ends, so that the ends
 * follow the text as records vanish; afterwards they untrack only the ends that weren't tracked
 * before. During a review CRevisionReview decides whose marks count and counts the runs.
 * InitCollapsed takes its position as given, while the ordered setters end in Normalise.
 */
#include "text/TextRange.h"

#include "document/divisions/Document.h"
#include "document/info/Editor.h"
#include "layout/lists/ListCursor.h"
#include "text/Story.h"

namespace scx {

CRevisionReview::CRevisionReview(const CTextPosition& at, const char* editorName) {
  // The member defaults stand: every editor is handled.
  if (!editorName || !*editorName) return;
  CStory* story = at.Story();
  CDocument* document = story ? CDocument::OfObject(*story) : nullptr;
  CDocument* root = document ? document->GetRootDocument() : nullptr;
  const CEditor* editor = root ? root->FindEditorByName(editorName) : nullptr;
  if (!editor) {
    none_ = true;
    return;
  }
  editor_ = static_cast<uint8_t>(editor->GetId());
  every_ = editor_ == 0;
}

// For one editor, marks 1, 1, 2 make two runs; after EndRun another 2 makes a third.
void CRevisionReview::Note(uint16_t mark, uint8_t editor) {
  if (!inRun_ || mark != runMark_ || editor != runEditor_) ++runs_;
  inRun_ = true;
  runMark_ = mark;
  runEditor_ = editor;
}

void CTextRange::ReviewRevisions(const char* editorName, uint32_t& count, bool accept, const CListCursor* view) {
  (void)view;
  count = 0;
  if (start.IsEmpty() || end.IsEmpty()) return;
  CRevisionReview review(start, editorName);
  if (review.HandlesNone()) return;
  if (!(end.KindFlags() & CTextElementKind::kClickHere)) end.ToRecordStart();
  // Both ends follow the deletions; what was tracked before stays so.
  const bool startTracked = start.IsTracked();
  const bool endTracked = end.IsTracked();
  start.Track(true);
  end.Track(false);
  CTextPosition at(start);
  for (;;) {
    // Taken before the record is touched: accepting or rejecting may remove it, and the tracked
    // end would then stand elsewhere.
    const bool atEnd = at.ParagraphHandle() == end.ParagraphHandle() && at.RecordOffset() == end.RecordOffset();
    const uint16_t mark = at.GetRevision();
    if (mark == 0) {
      review.EndRun();
    } else if (const uint8_t editor = at.EditorId(); review.Handles(editor)) {
      review.Note(mark, editor);
      // Mark 1 is inserted text and 2 deleted text, so accepting removes the 2s and rejecting the
      // 1s.
      const bool removing = accept ? mark == 2 : mark == 1;
      if (removing && at.Kind()->Code() == CTextElementKind::kBookMark) {
        at.ClearRevision();
      } else if ((accept ? at.AcceptRevision() : at.RejectRevision()) == 1) {
        // The record went: what followed it is looked at next.
        if (atEnd || at.IsEmpty()) break;
        // The position already stands on the following record; a NextRecord here would skip it.
        continue;
      }
    }
    if (atEnd || !at.NextRecord(nullptr)) break;
  }
  count = review.Runs();
  if (!startTracked) start.Untrack();
  if (!endTracked) end.Untrack();
}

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
    // Steps on a copy, so a failed move leaves the start where it was.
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
  // A collapsed range at a record's end moves on as one, so it stays collapsed.
  if (start.Equals(end) && start.AtRecordEnd() && !start.AtParagraphEnd()) {
    CTextPosition next(start);
    if (next.NextRecord()) {
      start = next;
      end = next;
    }
  }
}

uint16_t CTextRange::Delete(const CListCursor* view) {
  if (start.IsEmpty() || end.IsEmpty()) return 0;
  bool revisions = CListCursor::RecordsRevisions(view);
  bool trackStart = !start.IsTracked();
  bool trackEnd = !end.IsTracked();
  if (trackStart) start.Track(true);
  if (trackEnd) end.Track(false);
  uint16_t answer = 1;
  // The guard bounds the loop should a step make no progress. Refusals leave by break, not return,
  // so that the merge and the untracking below still run.
  for (size_t guard = 0; guard < 0xFFFFF && start.IsBefore(end); ++guard) {
    bool inEndRecord = start.ParagraphHandle() == end.ParagraphHandle() && start.RecordOffset() == end.RecordOffset();
    if (inEndRecord) {
      // The range ends in this record, so only the bytes up to the end go: 6 bytes of a two-byte
      // kind are 3 characters. An atomic element can't be cut and goes whole.
      uint16_t bytes = end.BytesUntil(start);
      uint16_t unit = start.Kind()->IsTwoByte() ? 2 : 1;
      if (start.Kind()->IsAtomic()) {
        if (bytes && !start.DeleteElementAt(view, true, revisions)) answer = 0;
      } else if (bytes && !start.DeleteChars(view, static_cast<uint16_t>(bytes / unit), revisions)) {
        answer = 0;
      }
      break;
    }
    if (start.AtRecordStart()) {
      // An element that refuses deletion is passed over.
      if (!start.DeleteElementAt(view, true, true)) {
        answer = 0;
        break;
      }
    } else if (start.AtRecordEnd()) {
      if (!start.NextRecord(view)) break;
    } else {
      uint16_t unit = start.Kind()->IsTwoByte() ? 2 : 1;
      if (!start.DeleteChars(view, static_cast<uint16_t>(start.BytesLeftInRecord() / unit), revisions)) {
        answer = 0;
        break;
      }
      if (!revisions && start.AtRecordEnd() && !start.NextRecord(view)) break;
    }
  }
  start.MergeWithPrevious();
  if (trackStart) start.Untrack();
  if (trackEnd) end.Untrack();
  return answer;
}

int CTextRange::Locate(const CTextPosition& position) const {
  // A paragraph between the ends is inside: only other text (another story,
  // or a paragraph of none) is outside the order.
  if (position.IsEmpty() || start.IsEmpty()) return 0;
  // A position sharing a paragraph with either end needs no story test, so this also works for
  // paragraphs without a story. Positions exactly at an end count as inside.
  if (position.ParagraphHandle() != start.ParagraphHandle() && position.ParagraphHandle() != end.ParagraphHandle()) {
    CStory* story = position.Story();
    if (!story || story != start.Story()) return 0;
  }
  if (position.IsBefore(start)) return 1;
  if (position.IsAfter(end)) return 3;
  return 2;
}

}  // namespace scx
