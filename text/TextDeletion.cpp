// Deleting, splitting and joining (members of CTextPosition): characters
// and elements go for real or are marked deleted while revisions are
// recorded, records merge again, paragraphs split and join, and runs of
// paragraphs leave their story.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/object/AnchorableObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectOwner.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/lists/ListCursor.h"
#include "text/markers/Marker.h"
#include "text/markers/StoryMarker.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextChange.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

bool RecordsRevisions(const CListCursor* view) { return CListCursor::RecordsRevisions(view); }

// A new paragraph for a split, made by the paragraph's foundry when it has
// one.
CObjRef NewParagraphLike(CParagraph& paragraph) {
  CDocument* document = CDocument::OfObject(paragraph);
  CObjectOwner* owner = paragraph.Handle() ? paragraph.Handle()->Owner() : nullptr;
  CFoundry* foundry = document ? document->GetFoundry() : nullptr;
  if (foundry) return foundry->NewParagraph(paragraph.GetStyle());
  CObjRef made = CParagraph::Create(paragraph.GetStyle());
  if (owner && made.Handle()) made.Handle()->SetOwner(owner);
  return made;
}

}  // namespace

uint16_t CTextPosition::RemoveBytes(uint16_t count) { return DeleteBytes(count); }

uint16_t CTextPosition::MergeRecords(CTextPosition& second) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || second.Paragraph() != paragraph) return 0;
  if (static_cast<uint32_t>(recordOffset_) + RecordSize() != second.recordOffset_) return 0;
  const uint8_t* a = LockRecord();
  const uint8_t* b = a ? a + RecordSize() : nullptr;
  bool same = a && (a[0] & 0x7F) == (b[0] & 0x7F) && a[1] == b[1] && AttributeListsEqual(a, b);
  UnlockRecord();
  if (!same || !(kind_->Flags(this) & CTextElementKind::kMergeable)) return 0;
  paragraph->PrepareChange();
  uint16_t l1 = RecordLength();
  uint16_t a1 = AttributeAreaSize();
  uint16_t l2 = second.RecordLength();
  uint16_t f2 = second.kind_->FixedSize();
  uint16_t removed = static_cast<uint16_t>(a1 + 2 + f2);
  uint16_t firstSize = static_cast<uint16_t>(l1 + 4);
  CTextPosition first(*this);
  first.ToRecordEnd();
  CRecordsMergedChange(first, this, &second, removed, firstSize).Broadcast();
  uint32_t at = static_cast<uint32_t>(recordOffset_) + l1 + 2 - a1;
  paragraph->RemoveBytes(at, removed);
  uint16_t length = static_cast<uint16_t>(l1 - a1 - 2 + l2 - (f2 - 4));
  uint8_t* record = LockRecord();
  PutU16(record + 2, length);
  PutU16(record + length + 2, length);
  if (!(record[0] & 0x80)) {
    // The merged record takes the second's attribute area.
  }
  UnlockRecord();
  record = LockRecord();
  uint8_t secondKind = record ? record[0] : 0;
  UnlockRecord();
  if (secondKind & 0x80)
    SetFlags(kHasAttributes);
  else
    ClearFlags(kHasAttributes);
  paragraph->MarkChanged();
  second.recordOffset_ = recordOffset_;
  second.byteOffset_ = static_cast<uint16_t>(second.byteOffset_ + firstSize - removed);
  second.kind_ = kind_;
  return 1;
}

uint16_t CTextPosition::MergeWithNext() {
  if (IsLastRecord() || !(KindFlags() & CTextElementKind::kMergeable)) return 0;
  CTextPosition next(*this);
  if (!next.NextRecord()) return 0;
  return MergeRecords(next);
}

uint16_t CTextPosition::MergeWithPrevious() {
  if (recordOffset_ == 0 || !(KindFlags() & CTextElementKind::kMergeable)) return 0;
  CTextPosition previous(*this);
  previous.ClearFlags(kTracked | kSticky);
  if (!previous.PrevRecord()) return 0;
  return previous.MergeRecords(*this);
}

uint16_t CTextPosition::MarkDeleted(uint16_t count) {
  if (!SplitRecord()) return 0;
  uint16_t unitLeft = BytesLeftInRecord();
  if (unitLeft > count) {
    CTextPosition rest(*this);
    rest.byteOffset_ = static_cast<uint16_t>(rest.byteOffset_ + count);
    if (!rest.SplitRecord()) return 0;
  }
  if (!SetRevision(2)) return 0;
  MergeWithPrevious();
  if (unitLeft == count) MergeWithNext();
  return 1;
}

uint16_t CTextPosition::DeleteElementAt(const CListCursor* view, bool detach, bool advance) {
  (void)detach;
  if (RecordsRevisions(view) && GetRevision() != 1) {
    if (!SetRevision(2)) return 1;
    if (advance) NextRecord(view);
    return 1;
  }
  if (AtParagraphEnd()) return JoinParagraphs(view, false, false);
  // A refused element is passed over: deletion goes on after it.
  if (!kind_->ConfirmDelete(*this) || !RemoveRecord()) {
    if (advance && paragraph_) NextRecord(view);
  }
  return 1;
}

uint16_t CTextPosition::DeleteInRecord(uint16_t count, bool& elementDeleted, bool advance, const CListCursor* view,
                                       uint16_t& success) {
  elementDeleted = false;
  success = 1;
  uint16_t unit = RecordUnit();
  uint16_t rest = BytesLeftInRecord();
  uint16_t restChars = kind_->IsAtomic() ? rest : static_cast<uint16_t>(rest / unit);
  uint32_t bytes = static_cast<uint32_t>(count) * unit;
  uint16_t taken = count;
  if (restChars < count) {
    taken = restChars;
    bytes = rest;
    if (AtRecordEnd()) {
      taken = 0;
      bytes = 0;
    }
  }
  if (taken == restChars && AtRecordStart()) {
    elementDeleted = true;
    bool atomic = kind_->IsAtomic();
    if (!DeleteElementAt(view, true, advance)) {
      success = 0;
      return count;
    }
    MergeWithPrevious();
    return atomic ? 1 : taken;
  }
  if (bytes == 0) return taken;
  if (!RecordsRevisions(view) || GetRevision() == 1) {
    if (!RemoveBytes(static_cast<uint16_t>(bytes))) success = 0;
    return taken;
  }
  if (GetRevision() == 2) {
    if (!SetRevision(2)) success = 0;
  } else if (!MarkDeleted(static_cast<uint16_t>(bytes))) {
    success = 0;
  }
  if (advance) MoveByChars(view, taken, 0);
  return taken;
}

uint16_t CTextPosition::DeleteChars(const CListCursor* view, uint16_t count, bool advance, uint32_t mask) {
  uint16_t success = 1;
  uint32_t left = count;
  while (left > 0 && paragraph_) {
    while (IsHidden() || (mask && !(KindFlags() & mask))) {
      CTextPosition next(*this);
      if (!next.NextVisibleRecord(view)) break;
      *this = next;
    }
    bool element = false;
    uint16_t taken = DeleteInRecord(static_cast<uint16_t>(left), element, advance, view, success);
    if (taken == 0 && !element) {
      // Nothing to take here (a record end): go on with the next record,
      // or stop when there is none.
      if (IsLastRecord() && IsInLastParagraph(view) && !AtParagraphEnd()) break;
      if (AtParagraphEnd() && IsInLastParagraph(view)) break;
      if (!NextVisibleRecord(view)) break;
      continue;
    }
    left -= std::min<uint32_t>(taken, left);
  }
  return success;
}

uint16_t CTextPosition::SplitParagraph(const CCharAttributeSet& attributes, bool copyProperties) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return 0;
  CStory* story = Story();
  if (!story) return 0;
  // The paragraph first: a refused split changes nothing.
  CObjRef made = NewParagraphLike(*paragraph);
  CParagraph* fresh = CParagraph::FromHandle(made.Handle());
  if (!fresh) return 0;
  CTextPosition before(*this);
  before.ClearFlags(kTracked | kSticky);
  bool wasInside = !AtRecordStart() && !AtRecordEnd();
  if (!InsertParagraphEnd(attributes)) return 0;
  CTextPosition end(*this);
  end.ClearFlags(kTracked | kSticky);
  NextRecord();
  uint16_t from = recordOffset_;
  uint16_t count = static_cast<uint16_t>(paragraph->UsedBytes() - from);
  // The moved text finds room before anyone is told.
  std::vector<uint8_t> moved = paragraph->CopyText();
  if (!fresh->InsertBytes(0, count, false, moved.data() + from)) {
    // Back as it was: the end goes and a record split for it joins again.
    end.RemoveRecord();
    if (wasInside) end.MergeWithPrevious();
    SetRecord(before.recordOffset_);
    byteOffset_ = before.byteOffset_;
    flags_ = static_cast<uint8_t>((flags_ & (kTracked | kSticky)) | (before.flags_ & ~(kTracked | kSticky)));
    return 0;
  }
  if (attributes.view && !fresh->Admits(attributes.view)) fresh->ShowInView(attributes.view, true);
  story->InsertParagraphAfter(fresh, paragraph);
  CParagraphSplitChange(*this, this, made.Handle()).Broadcast();
  paragraph->RemoveBytes(from, count);
  if (copyProperties) fresh->CopyPropertiesFrom(*paragraph);
  SetParagraph(made.Handle());
  return 1;
}

uint16_t CTextPosition::JoinParagraphs(const CListCursor* view, bool keepProperties, bool force) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return 0;
  CParagraph* next = paragraph->Next();
  if (!next) return 0;
  ToLastRecord();
  if (!force && !IsEditable()) {
    NextParagraph(view);
    return 1;
  }
  if (RecordsRevisions(view) && GetRevision() != 1) {
    SetRevision(2);
    NextParagraph(view);
    return 1;
  }
  next->DeliverPendingContent();
  uint16_t nextUsed = next->UsedBytes();
  if (!HasRoomFor(nextUsed)) return 0;
  CObjRef holdNext(next->Handle());
  paragraph->PrepareChange();
  uint16_t oldUsed = paragraph->UsedBytes();
  std::vector<uint8_t> bytes = next->CopyText();
  if (nextUsed && !paragraph->InsertBytes(oldUsed, nextUsed, false, bytes.data())) return 0;
  if (!keepProperties && recordOffset_ == 0) {
    paragraph->CopyPropertiesFrom(*next);
    paragraph->SetStyle(next->GetStyle());
  }
  CParagraphJoinChange(*this, this, next->Handle(), oldUsed).BroadcastBoth();
  next->RemoveBytes(0, nextUsed);
  if (CStory* story = Story()) story->RemoveParagraph(next);
  // The old paragraph end goes; the position stands on the joined text.
  RemoveRecord();
  MergeWithPrevious();
  return 1;
}

uint16_t CTextPosition::DeleteRevisedRecord() {
  // An element that refuses deletion stays, unmarked, so that a walk over
  // the revisions goes on past it instead of meeting it again.
  if (!kind_->ConfirmDelete(*this) || !DeleteElementAt(nullptr, true, false)) {
    SetRevision(0);
    return 0;
  }
  return 1;
}

uint16_t CTextPosition::AcceptRevision() {
  uint16_t mark = GetRevision();
  if (mark == 0 || !IsEditable()) return 0;
  if (mark == 1) {
    SetRevision(0);
    return 0;
  }
  return DeleteRevisedRecord();
}

uint16_t CTextPosition::RejectRevision() {
  uint16_t mark = GetRevision();
  if (mark == 0 || !IsEditable()) return 0;
  if (mark == 2) {
    SetRevision(0);
    return 0;
  }
  return DeleteRevisedRecord();
}

uint16_t CTextPosition::RemoveParagraphs(const CTextPosition& last, bool adjustMarkers, bool quiet) {
  CParagraph* first = Paragraph();
  CParagraph* end = last.Paragraph();
  CStory* story = Story();
  if (!first || !end || !story) return 0;
  CParagraph* previous = first->PreviousParagraph();
  CParagraph* next = end->Next();
  CObjectHandle* previousHandle = previous ? previous->Handle() : nullptr;
  CObjectHandle* nextHandle = next ? next->Handle() : nullptr;
  CObjRef holdFirst(first->Handle());
  size_t guard = 0;
  for (CParagraph* at = first; at; at = at->Next()) {
    CTextPosition record;
    record.SetFlags(kNoDelivery);
    record.SetParagraph(at->Handle());
    do {
      CObjectHandle* object = record.ElementObject();
      if (!object) continue;
      if (adjustMarkers && record.Kind()->IsMarker() && LetMarkerSurvive(record, previous, next)) continue;
      if (auto* anchored = dynamic_cast<CAnchorableObject*>(object->GetObject())) anchored->CallBeforeAnchorChange();
      // The marker's end goes with the run: so does the marker.
      CMarker* marker = adjustMarkers && !quiet && record.MarkerSide() == 1 ? CMarker::Of(object) : nullptr;
      if (marker) marker->RemoveFromList();
    } while (record.NextRecord());
    if (!quiet) {
      CTextPosition start;
      start.SetParagraph(at->Handle());
      CParagraphsRemovedChange(start, nullptr, previousHandle, nextHandle).Broadcast();
    }
    if (at == end || ++guard > 0xFFFFFF) break;
  }
  story->UnlinkParagraphs(first, end);
  if (nextHandle)
    SetParagraph(nextHandle);
  else if (previousHandle) {
    SetParagraph(previousHandle);
    ToLastRecord();
  } else {
    Detach();
  }
  return 1;
}

// A story marker whose other end stays in the text keeps its range: a start
// in the run moves to the paragraph after it when the marker ends there or
// later (a range deleted across paragraphs leaves its end's paragraph right
// after the run, and the bookmark must not go with the text), an end in the
// run to the paragraph before it when the marker starts there or earlier.
// The old element goes with its paragraph.
bool CTextPosition::LetMarkerSurvive(const CTextPosition& element, CParagraph* previous, CParagraph* next) {
  CStoryMarker* marker = CStoryMarker::Of(element.ElementObject());
  if (!marker) return false;
  CObjRef keep(marker->Handle());
  const uint16_t side = element.MarkerSide();
  if (side == CStoryMarker::kStartSide) {
    const CTextPosition& end = marker->EndPosition();
    if (!next || !end.ParagraphHandle()) return false;
    CTextPosition place;
    place.SetParagraph(next->Handle());
    if (!place.IsBefore(end)) return false;
    marker->SetStart(place, false);
    return true;
  }
  if (side == CStoryMarker::kEndSide) {
    const CTextPosition* start = marker->StartPosition();
    if (!previous || !start->ParagraphHandle()) return false;
    CTextPosition place;
    place.SetParagraph(previous->Handle());
    if (start->ParagraphHandle() != previous->Handle() && !start->IsBefore(place)) return false;
    place.ToLastRecord();
    marker->SetEnd(place, false);
    return true;
  }
  return false;
}

}  // namespace scx
