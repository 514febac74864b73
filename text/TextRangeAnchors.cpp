// Telling the objects anchored in a range that their anchors move (members
// of CTextRange), around pastes and moves of text.
#include "core/object/AnchorableObject.h"
#include "core/object/ObjectHandle.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/lists/ListCursor.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

// Walks the records of a range and calls the objects anchored in them, once before and once after
// their anchors move. Both walks start from an untracked-delivery copy of the range's start and
// stop at its end, or at the last record when the end is empty. The second walk can also mark the
// records as inserted text.
CAnchorableObject* AnchoredAt(const CTextPosition& at) {
  CObjectHandle* handle = at.ElementObject();
  return handle ? dynamic_cast<CAnchorableObject*>(handle->GetObject()) : nullptr;
}

// An inserted state asks for the mark outright, another stated value leaves it to the view, and a
// value not stated means no mark.
bool AsksForInsertionMark(const CCharAttributeSet& attributes) {
  if (attributes.revision == CCharAttributeSet::kInserted) return true;
  return attributes.revision != CCharAttributeSet::kNotStated ? CListCursor::RecordsRevisions(attributes.view)
                                                               : false;
}

}  // namespace

void CTextRange::BeforeAnchorChange() const {
  if (start.IsEmpty()) return;
  CTextPosition at(start);
  at.SetFlags(CTextPosition::kNoDelivery);
  for (size_t guard = 0; guard < 0xFFFFFFF; ++guard) {
    if (!end.IsEmpty() && !at.IsBefore(end)) break;
    if (CAnchorableObject* object = AnchoredAt(at)) object->CallBeforeAnchorChange();
    if (!at.NextRecord(nullptr)) break;
  }
}

void CTextRange::AfterAnchorChange(const CCharAttributeSet& attributes) {
  if (start.IsEmpty()) return;
  const bool mark = AsksForInsertionMark(attributes);
  CTextPosition at(start);
  at.SetFlags(CTextPosition::kNoDelivery);
  // Text before the start keeps its mark.
  if (mark && !at.AtRecordStart()) at.SplitRecord();
  for (size_t guard = 0; guard < 0xFFFFFFF; ++guard) {
    if (!end.IsEmpty() && !at.IsBefore(end)) break;
    if (CAnchorableObject* object = AnchoredAt(at)) object->CallAfterAnchorChange();
    if (mark) {
      // The range ends in this record, so it is cut there before it is marked, and text behind the
      // end stays unmarked.
      if (at.ParagraphHandle() == end.ParagraphHandle() && at.RecordOffset() == end.RecordOffset()) {
        CTextPosition cut(end);
        cut.ClearFlags(CTextPosition::kTracked | CTextPosition::kSticky);
        cut.SplitRecord();
      }
      at.MarkRevision(1);
    }
    if (!at.NextRecord(nullptr)) break;
  }
}

}  // namespace scx
