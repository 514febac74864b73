/*
 * Keeps a stretch of story text as two positions, a start and an end, that follow the text as it
 * changes. With a list that has text elements, each side stands on an element in the text that
 * names the marker; with a plain list the sides are bare positions. A tracked bit for each side in
 * rangeFlags_ says whether that side is registered for text changes, and code that moves a side
 * untracks it, places it and tracks it again. Text notices come back through static callbacks,
 * which find the marker by its handle and pass the change to the right side. The ruby marker adds
 * a link to a layout frame, which names the marker in turn.
 */
#include "text/markers/StoryMarker.h"

#include <algorithm>

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/Notifier.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/DynString.h"
#include "document/foundry/Foundry.h"
#include "document/foundry/Selection.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/frames/FrameLayout.h"
#include "layout/StoreTeardown.h"
#include "text/markers/MarkerList.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextChange.h"
#include "text/TextElementKind.h"
#include "text/TextRange.h"

namespace scx {
namespace {

// Element anchors are stored with the paragraph; plain positions are not.
constexpr size_t kElementNotifiers = 0;
constexpr size_t kPlainNotifiers = 2;

// The story's edit bracket around a change of the marker's elements.
class CEditBracket {
 public:
  // The position is copied, so that BeginEdit and EndEdit get the same one even when the caller
  // moves its own in between. A position without a story opens no bracket.
  CEditBracket(const CTextPosition& at) : story_(at.Story()), at_(at) {
    if (story_) story_->BeginEdit(&at_, true);
  }
  ~CEditBracket() {
    if (story_) story_->EndEdit(&at_, true);
  }
  // A copy would end the same edit a second time.
  CEditBracket(const CEditBracket&) = delete;
  CEditBracket& operator=(const CEditBracket&) = delete;

 private:
  CStory* story_;
  CTextPosition at_;
};

// The position stands on the record it names, before its element.
void ToElement(CTextPosition& at) { at.SetRecordAtStart(at.RecordOffset()); }

}  // namespace

// Reads in the order Write uses: the base part, the range, the end of the blocks. The base part
// comes first because ReadRange asks for the list to learn how the sides are stored.
CStoryMarker::CStoryMarker(CObjectStream& stream, CObjectHandle& handle) : CMarker(stream, handle) {
  ReadRange(stream);
  stream.SkipExtensionBlocks();
}

// The tracked bits are copied but nothing is registered again; the destructor leaves the
// registrations alone for an object that is not its handle's current one.
CStoryMarker::CStoryMarker(VersionCopyTag tag, CStoryMarker& original)
    : CMarker(tag, original), start_(original.start_), end_(original.end_), rangeFlags_(original.rangeFlags_) {}

CStoryMarker::~CStoryMarker() {
  if (StoreIsGoing(*this)) return;
  // Version copies share the registrations of the marker they copy.
  if (!Handle() || Handle()->Current() != this) return;
  // Two separate registrations end here: the one among the story's dependents, made by
  // RegisterForChanges, and the one each tracked side holds. Left behind, either would name a
  // marker that is gone.
  if (Flags() & kRegisteredFlag) UnregisterForChanges();
  UntrackBoth();
}

CObjRef CStoryMarker::Create() {
  CObjRef made;
  made.AttachPointer((new CStoryMarker)->Handle());
  return made;
}

CPersistentObject* CStoryMarker::Read(CReadContext& context) { return CreateFromStreamOf<CStoryMarker>(context); }

bool CStoryMarker::ListHasElementsWhileReading(CObjectStream& stream) {
  CObjectHandle* list = ListAsRead();
  if (!list) return false;
  // Getting the list may itself read from this stream, so the read under way is set aside and put
  // back before the caller reads its next field.
  std::unique_ptr<CSuspendedRead> saved = stream.SuspendRead();
  auto* target = dynamic_cast<CMarkerList*>(list->GetVisibleTarget());
  stream.ResumeRead(std::move(saved));
  return target && target->HasTextElements();
}

// The stored tracked bits are only a claim. They are cleared for a side that did not find its
// element or came back empty, so a bit still set afterwards belongs to a side that has a position.
void CStoryMarker::ReadRange(CObjectStream& stream) {
  stream.ReadU16(rangeFlags_);
  if (ListHasElementsWhileReading(stream)) {
    // Each side lands on its own element; a side whose element is missing
    // comes back empty and untracked.
    CObjRef self(Handle());
    if (!start_.ReadAnchor(stream, self, kStartSide)) rangeFlags_ &= static_cast<uint16_t>(~kStartTracked);
    if (!end_.ReadAnchor(stream, self, kEndSide)) rangeFlags_ &= static_cast<uint16_t>(~kEndTracked);
  } else {
    // Plain positions are never registered with a stored notifier.
    start_.ReadAnchor(stream, CObjRef(), kStartSide);
    end_.ReadAnchor(stream, CObjRef(), kEndSide);
    // With the bits left set, a later TrackSide would return early and the sides would not follow
    // their text.
    rangeFlags_ &= static_cast<uint16_t>(~(kStartTracked | kEndTracked));
  }
  if (start_.IsEmpty()) rangeFlags_ &= static_cast<uint16_t>(~kStartTracked);
  if (end_.IsEmpty()) rangeFlags_ &= static_cast<uint16_t>(~kEndTracked);
  // The choice is stored in the marker's flags, so it has to be put on the freshly read position
  // again.
  if (rangeFlags_ & kStartSticky) start_.SetFlags(CTextPosition::kSticky);
  if (rangeFlags_ & kEndSticky) end_.SetFlags(CTextPosition::kSticky);
}

// Stops before the end of the range part, which the caller writes: CStoryMarker ends its record
// there, while the ruby marker goes on with its frame. The first end of blocks closes the base
// fields.
void CStoryMarker::WriteRangeFields(CObjectStream& stream) {
  WriteFields(stream);
  stream.WriteEndOfBlocks();
  stream.WriteU16(rangeFlags_);
  start_.WriteAnchor(stream);
  end_.WriteAnchor(stream);
}

uint16_t CStoryMarker::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteRangeFields(stream);
    stream.WriteEndOfBlocks();
  });
}

int CStoryMarker::SaveVersionCopy() {
  new CStoryMarker(VersionCopyTag{}, *this);
  return 1;
}

int CStoryMarker::CheckIntegrity(std::string* report, IntegrityRepair repair) {
  int answer = CMarker::CheckIntegrity(report, repair);
  // Plain positions have no element to find.
  if (!HasTextElements()) return answer;
  for (uint8_t side : {kStartSide, kEndSide}) {
    CTextPosition& at = SidePosition(side);
    if (!at.ParagraphHandle() || !at.Paragraph()) continue;
    // Walks the records of the side's paragraph instead of relying on the side's own offset, and
    // looks for an element that names this marker with this side. The loop tests a record before
    // it steps on, so the first one counts too.
    CTextPosition walk;
    walk.SetParagraph(at.ParagraphHandle());
    bool found = false;
    do { found = walk.ElementObject() == Handle() && walk.MarkerSide() == side; } while (!found && walk.NextRecord());
    if (found || repair != IntegrityRepair::kRepair) continue;
    if (report)
      *report += side == kStartSide ? "story marker: start element missing\n" : "story marker: end element missing\n";
    BeforeModify();
    // Untracking comes before Clear, because UntrackSide can take the registration back only while
    // the position still names its paragraph.
    UntrackSide(side);
    rangeFlags_ &= static_cast<uint16_t>(~TrackedBit(side));
    at.Clear();
  }
  return answer;
}

bool CStoryMarker::IsEditable() const { return HasBothElements() && CMarker::IsEditable(); }

// Deletes the text between the elements and spares the elements themselves. Each side stands
// before its element, so moving the start one record on is enough: with the elements as records 4
// and 9, records 5 to 8 go. For an empty range, elements at 4 and 5, the start is no longer before
// the end and nothing is deleted.
uint16_t CStoryMarker::ClearText(CObjectHandle*) {
  if (!start_.ParagraphHandle() || !end_.ParagraphHandle()) return kElementAnswer;
  CTextRange inside;
  inside.start = start_;
  inside.end = end_;
  if (HasTextElements() && !inside.start.NextRecord(nullptr)) return kElementAnswer;
  if (!inside.start.IsBefore(inside.end)) return kElementAnswer;
  CEditBracket bracket(start_);
  inside.Delete(nullptr);
  return kElementAnswer;
}

CObjRef CStoryMarker::CreateSelection() const {
  CObjRef made = CTextSelection::Create();
  auto* selection = dynamic_cast<CTextSelection*>(made.Get());
  if (!selection) return CObjRef();
  if (CObjectHandle* story = Story()) selection->SetTarget(CObjRef(story));
  CTextPosition from(start_);
  CTextPosition cursor;
  // The range starts behind the start element, and the cursor usually stands there too. They part
  // only for an empty range: with the elements at records 4 and 5 the range is 5 to 5, while the
  // cursor moves on to 6.
  if (HasTextElements() && from.ParagraphHandle()) {
    from.NextRecord(nullptr);
    cursor = from;
    // An empty range puts the cursor after its end element, before the
    // text that follows.
    if (cursor.ElementObject() == Handle() && cursor.MarkerSide() == kEndSide) cursor.NextRecord(nullptr);
  } else {
    cursor = from;
  }
  selection->SetPosition(cursor);
  selection->SetRange(from, end_);
  return made;
}

// Listens to changes anywhere in the range, apart from the tracking of the two sides.
// UnregisterForChanges looks the story up anew, so it takes the entry out of the story the marker
// has at that moment.
void CStoryMarker::RegisterForChanges() {
  if (CContent* story = CContent::Of(Story()))
    story->EnsureDependents().Add(Handle(), &CStoryMarker::OnRangeTextChanged);
}

void CStoryMarker::UnregisterForChanges() {
  CContent* story = CContent::Of(Story());
  if (CNotifyList* dependents = story ? story->Dependents() : nullptr)
    dependents->Remove(Handle(), &CStoryMarker::OnRangeTextChanged);
}

void CStoryMarker::SetMarkerList(CObjectHandle* listHandle) {
  CMarkerList* old = CMarkerList::Of(List());
  const bool hadElements = old && old->HasTextElements();
  // Noted before UntrackBoth, which clears the bits.
  const uint16_t tracked = static_cast<uint16_t>(rangeFlags_ & (kStartTracked | kEndTracked));
  // Has to run before the list changes: whether the list has text elements decides which notifier
  // set and callback a side is registered under, and after the change UntrackSide could ask for
  // the wrong ones.
  UntrackBoth();
  CMarker::SetMarkerList(listHandle);
  CMarkerList* now = CMarkerList::Of(List());
  // A move from a plain list to one with elements gives the marker elements at its present sides,
  // in the attributes of the text there. In other cases only the sides tracked before are tracked
  // again, now under the new list.
  if (old && !hadElements && now && now->HasTextElements() && start_.ParagraphHandle() && end_.ParagraphHandle()) {
    CCharAttributeSet startAttributes;
    CCharAttributeSet endAttributes;
    start_.GetCharAttributes(startAttributes, true);
    end_.GetCharAttributes(endAttributes, true);
    PlaceElements(*now, startAttributes, endAttributes);
    return;
  }
  if (tracked & kStartTracked) TrackSide(kStartSide);
  if (tracked & kEndTracked) TrackSide(kEndSide);
}

const CObjRef& CStoryMarker::GetAnchorStory() { return start_.ParagraphHandle() ? start_.GetStory() : NullObjRef(); }

// The position itself says which side it is for, by its marker side; one that is no text position
// or has no such side changes nothing and gives 0. The marker is not sorted here, since
// AfterAnchorChange does that once the change is complete.
int CStoryMarker::SetAnchor(CAnchorPosition* position) {
  auto* at = dynamic_cast<CTextPosition*>(position);
  if (!at) return 0;
  const uint16_t side = at->MarkerSide();
  if (side > kEndSide) return 0;
  const auto s = static_cast<uint8_t>(side);
  BeforeModify();
  UntrackSide(s);
  SidePosition(s) = *at;
  SetStory(at->GetStory().Handle());
  TrackSide(s);
  return 1;
}

void CStoryMarker::BeforeAnchorChange() {
  if (CMarkerList* list = CMarkerList::Of(List())) list->BeforeAnchorChange(*this);
}

void CStoryMarker::AfterAnchorChange() {
  CMarkerList* list = CMarkerList::Of(List());
  if (list) list->AfterAnchorChange(*this);
  // The story follows the start and is set before InsertSorted, which files the marker by its
  // place in the text. A start without a paragraph leaves the marker without a story.
  SetStory(start_.ParagraphHandle() ? start_.GetStory().Handle() : nullptr);
  if (list) list->InsertSorted(*this);
}

// Replaces both sides at once. Elements the marker already has in the text are not removed here;
// MoveSide takes them out before it calls this. With resort false the marker keeps its place in
// the list.
void CStoryMarker::SetRange(const CCharAttributeSet& attributes, const CTextRange& range, bool resort) {
  BeforeModify();
  UntrackBoth();
  start_ = range.start;
  end_ = range.end;
  if (start_.ParagraphHandle()) SetStory(start_.GetStory().Handle());
  CMarkerList* list = CMarkerList::Of(List());
  if (list && list->HasTextElements() && start_.ParagraphHandle() && end_.ParagraphHandle()) {
    PlaceElements(*list, attributes, attributes);
  } else {
    TrackBoth();
  }
  if (resort) Resort();
}

void CStoryMarker::PlaceElements(CMarkerList& list, const CCharAttributeSet& startAttributes,
                                 const CCharAttributeSet& endAttributes) {
  // Compared before the first insertion, which changes end_. The end element goes in first, since
  // that leaves the place of a start before it untouched; the tracked end then follows when the
  // start element goes in.
  const bool collapsed = start_.Equals(end_);
  CEditBracket bracket(start_);
  CTextPosition at(end_);
  if (list.InsertElement(at, endAttributes, Handle(), kEndSide)) {
    ToElement(at);
    end_ = at;
    TrackSide(kEndSide);
  }
  CTextPosition first(collapsed ? end_ : start_);
  // At one place the end element must not stay put while the start goes
  // in before it (a sticky end would): it is found again after the start.
  if (collapsed) UntrackSide(kEndSide);
  if (list.InsertElement(first, startAttributes, Handle(), kStartSide)) {
    ToElement(first);
    start_ = first;
    if (collapsed) {
      // At one place, say record 7, the end element goes in at 7, then the start element at 7
      // pushes it to 8. The end is found again by stepping one record on from the start.
      end_ = first;
      end_.NextRecord();
    }
    TrackSide(kStartSide);
  }
  // Does nothing for an end tracked above; it serves the collapsed case and an end for which no
  // element was inserted.
  TrackSide(kEndSide);
}

void CStoryMarker::SetStart(const CTextPosition& position, bool deleteOld) {
  MoveSide(kStartSide, position, deleteOld);
}

void CStoryMarker::SetEnd(const CTextPosition& position, bool deleteOld) { MoveSide(kEndSide, position, deleteOld); }

void CStoryMarker::MoveSide(uint8_t side, const CTextPosition& position, bool deleteOld) {
  if (!position.ParagraphHandle()) return;
  BeforeModify();
  CMarkerList* list = CMarkerList::Of(List());
  const bool elements = list && list->HasTextElements();
  CCharAttributeSet attributes;
  const bool startTracked = (rangeFlags_ & kStartTracked) != 0;
  // The new element takes the attributes at the old start, whichever side moves, so they are read
  // before anything is removed. Without a tracked start the set stays as constructed.
  if (elements && startTracked) start_.GetCharAttributes(attributes, true);
  // A start past the end, or an end at or before the start, would turn
  // the range round: the range collapses at the new place instead.
  const CTextPosition& other = side == kStartSide ? end_ : start_;
  const bool otherTracked = (rangeFlags_ & TrackedBit(side == kStartSide ? kEndSide : kStartSide)) != 0;
  // With a range from 4 to 9, a start moved to 9 is accepted and one moved to 12 gives 12 to 12;
  // an end moved to 4 gives 4 to 4. An untracked other side does not limit the move.
  const bool collapse = other.ParagraphHandle() && otherTracked &&
                        (side == kStartSide ? position.IsAfter(other) : !other.IsBefore(position));
  // A tracked copy of the new place, because removing old elements shifts the text. With the old
  // start element at record 4 and the new place at 10 in the same paragraph, the place is 9 after
  // the removal.
  CTextPosition follow(position);
  follow.Track(false);
  {
    CEditBracket bracket(follow);
    if (elements && deleteOld) {
      for (uint8_t old : {kStartSide, kEndSide}) {
        if (!collapse && old != side) continue;
        if (!(rangeFlags_ & TrackedBit(old))) continue;
        CTextPosition element(SidePosition(old));
        // Untracked before its element goes: OnElementRemoved ignores an untracked side, so the
        // marker does not drop out of its list in the middle of the move.
        UntrackSide(old);
        element.RemoveRecord();
      }
    }
    if (collapse) {
      CTextRange here;
      here.InitCollapsed(follow);
      follow.Untrack();
      SetRange(attributes, here, true);
      return;
    }
    CTextPosition at(follow);
    follow.Untrack();
    UntrackSide(side);
    if (elements) {
      if (list->InsertElement(at, attributes, Handle(), side)) ToElement(at);
    }
    SidePosition(side) = at;
  }
  if (side == kStartSide) SetStory(start_.GetStory().Handle());
  TrackSide(side);
  Resort();
}

void CStoryMarker::Resort() {
  if (CMarkerList* list = CMarkerList::Of(List())) list->InsertSorted(*this);
}

// Registering, unregistering and delivering have to name the same notifier set and callback, so
// TrackSide, UntrackSide and ForwardSideChange all ask here.
NotifyCallback CStoryMarker::SideCallback(uint8_t side, bool elements) {
  if (elements) return side == kStartSide ? &OnStartTextChanged : &OnEndTextChanged;
  return side == kStartSide ? &OnPlainStartTextChanged : &OnPlainEndTextChanged;
}

// Does nothing for a side already tracked or without a paragraph, so callers may call it again
// freely. The bit is set together with the registration, so that a side is not registered twice.
void CStoryMarker::TrackSide(uint8_t side) {
  const uint16_t bit = TrackedBit(side);
  CTextPosition& at = SidePosition(side);
  if ((rangeFlags_ & bit) || !at.ParagraphHandle()) return;
  const bool elements = HasTextElements();
  at.RegisterOwned(elements ? kElementNotifiers : kPlainNotifiers, SelfRef(), SideCallback(side, elements),
                   (rangeFlags_ & StickyBit(side)) != 0);
  rangeFlags_ |= bit;
}

// Needs the position and the list the side was tracked with, so it is called before either
// changes. The bit is cleared even when the position has lost its paragraph.
void CStoryMarker::UntrackSide(uint8_t side) {
  const uint16_t bit = TrackedBit(side);
  if (!(rangeFlags_ & bit)) return;
  CTextPosition& at = SidePosition(side);
  const bool elements = HasTextElements();
  if (at.ParagraphHandle())
    at.UnregisterOwned(elements ? kElementNotifiers : kPlainNotifiers, SelfRef(), SideCallback(side, elements));
  rangeFlags_ &= static_cast<uint16_t>(~bit);
}

void CStoryMarker::SetStartSticky(bool on) {
  BeforeModify();
  if (on) {
    // Kept in two places: the marker's bit is stored and handed on at the next registration, while
    // the flag on the position covers the present one. SetEndSticky does the same.
    rangeFlags_ |= kStartSticky;
    start_.SetFlags(CTextPosition::kSticky);
  } else {
    rangeFlags_ &= static_cast<uint16_t>(~kStartSticky);
    start_.ClearFlags(CTextPosition::kSticky);
  }
}

void CStoryMarker::SetEndSticky(bool on) {
  BeforeModify();
  if (on) {
    rangeFlags_ |= kEndSticky;
    end_.SetFlags(CTextPosition::kSticky);
  } else {
    rangeFlags_ &= static_cast<uint16_t>(~kEndSticky);
    end_.ClearFlags(CTextPosition::kSticky);
  }
}

void CStoryMarker::OnElementRemoved(const CTextPosition& at, uint8_t side) {
  if (side > kEndSide || !(rangeFlags_ & TrackedBit(side))) return;
  const CTextPosition& own = SidePosition(side);
  // The removal was announced first: the side stands where the element was.
  if (own.ParagraphHandle() != at.ParagraphHandle() || own.RecordOffset() != at.RecordOffset()) return;
  // Leaving the list may drop the last reference to the marker while this method still runs.
  CObjRef keep(Handle());
  BeforeModify();
  UntrackSide(side);
  // The loss of one element leaves the marker in its list; it goes when neither side is tracked
  // any more.
  if (!(rangeFlags_ & (kStartTracked | kEndTracked))) RemoveFromList();
}

// Only the sticky choices pass to the clone. A copied tracked bit would claim a registration the
// clone does not have, and TrackSide would then skip that side.
void CStoryMarker::CopyInto(CMarker& clone) const {
  CMarker::CopyInto(clone);
  if (auto* marker = dynamic_cast<CStoryMarker*>(&clone))
    marker->rangeFlags_ = static_cast<uint16_t>(rangeFlags_ & (kStartSticky | kEndSticky));
}

std::string CStoryMarker::RangePlainText() const {
  if (!start_.ParagraphHandle() || !end_.ParagraphHandle()) return std::string();
  CTextPosition from(start_);
  if (HasTextElements() && !from.NextRecord(nullptr)) return std::string();
  if (!from.IsBefore(end_)) return std::string();
  CDynString text;
  from.AppendPlainText(text, &end_, false);
  return std::string(text.GetText(), text.GetLength());
}

CObjRef CStoryMarker::CopyText(bool withMarkerElements) const {
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  if (!foundry || !start_.ParagraphHandle() || !end_.ParagraphHandle()) return CObjRef();
  CTextRange range;
  range.start.Assign(start_);
  range.end.Assign(end_);
  if (HasTextElements() && !range.start.NextRecord(nullptr)) return CObjRef();
  if (!range.start.IsBefore(range.end)) return CObjRef();
  // The marker's own elements lie outside the copied range; this leaves out those of markers
  // inside it.
  const uint32_t skip = withMarkerElements ? 0 : CTextElementKind::kMarkerElement;
  return range.CopyToNewStory(nullptr, *foundry, false, false, skip, false);
}

// Puts the story in at the front of the range, behind the start element. What the range already
// holds is not deleted here; that is the work of ClearText.
uint16_t CStoryMarker::SetTextFromStory(CObjectHandle*, CObjectHandle* story) {
  CStory* source = CStory::FromHandle(story);
  if (!source || !start_.ParagraphHandle() || !end_.ParagraphHandle()) return kElementAnswer;
  CTextPosition at(start_);
  if (HasTextElements() && !at.NextRecord(nullptr)) return kElementAnswer;
  // The insertion may take the story from where it is held, so a reference is kept until the edit
  // is over.
  CObjRef keep(story);
  CEditBracket bracket(at);
  source->InsertAnchorToken(0, &at);
  return kElementAnswer;
}

// Works on a copy, so the given story stays as it is, and the attributes are applied before the
// copy goes in, so they do not touch the text around it. True means that a copy was made.
bool CStoryMarker::PutStoryCopy(CObjectHandle* story, const CCharAttributeSet& attributes) {
  CStory* source = CStory::FromHandle(story);
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  if (!source || !foundry) return false;
  CTextRange whole;
  source->GetWholeRange(whole.start, whole.end);
  CObjRef copy = whole.CopyToNewStory(nullptr, *foundry, false, false, 0, false);
  CStory* made = CStory::FromHandle(copy.Handle());
  if (!made) return false;
  attributes.ApplyTo(*made, false);
  SetTextFromStory(nullptr, copy.Handle());
  // A copy that found no place leaves the foundry again.
  if (made->Parent()) CStory::RemoveFromParent(made, LinkNotice::kNotify);
  return true;
}

void CStoryMarker::RemoveElements() {
  CObjRef keep(Handle());
  BeforeModify();
  if (HasTextElements()) {
    // Goes from back to front, as taking the end out does not move the start. Each side is
    // untracked before its element goes, so OnElementRemoved does nothing and the marker leaves
    // its list just once, at the end.
    for (uint8_t side : {kEndSide, kStartSide}) {
      if (!(rangeFlags_ & TrackedBit(side))) continue;
      CTextPosition element(SidePosition(side));
      UntrackSide(side);
      CEditBracket bracket(element);
      element.RemoveRecord();
    }
  }
  UntrackBoth();
  RemoveFromList();
}

std::string StoryPlainText(CObjectHandle* handle) {
  CStory* story = CStory::FromHandle(handle);
  if (!story) return std::string();
  CTextPosition from;
  from.SetToStoryStart(*story, nullptr);
  CTextPosition to(from);
  to.SetToStoryEnd(nullptr);
  CDynString text;
  from.AppendPlainText(text, &to, false);
  return std::string(text.GetText(), text.GetLength());
}

CStoryMarker* CStoryMarker::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CStoryMarker*>(handle->GetObject()) : nullptr;
}

int CStoryMarker::ForwardSideChange(const CObjRef& target, const CTextChange& change, uint8_t side, bool elements) {
  // A marker not loaded finds its elements again when it is read; while the
  // store goes nothing is told.
  CObjectHandle* handle = target.Handle();
  auto* marker = handle && handle->Owner() ? dynamic_cast<CStoryMarker*>(handle->Current()) : nullptr;
  if (!marker || StoreIsGoing(*marker)) return 0;
  CTextPosition& at = marker->SidePosition(side);
  const int answer = at.DeliverChangeToOwned(elements ? kElementNotifiers : kPlainNotifiers, change, target,
                                             SideCallback(side, elements));
  // Delivering the change may leave the position without a paragraph. The bit then goes too, so
  // that TrackSide can register the side again once it has a new place.
  if (!at.ParagraphHandle()) marker->rangeFlags_ &= static_cast<uint16_t>(~marker->TrackedBit(side));
  return answer;
}

// A callback is told neither the side nor the kind of registration, so there is one function for
// each of the four pairs, and its address is part of what identifies the registration.
int CStoryMarker::OnEndTextChanged(const CObjRef& target, const CTextChange& change) {
  return ForwardSideChange(target, change, kEndSide, true);
}

int CStoryMarker::OnStartTextChanged(const CObjRef& target, const CTextChange& change) {
  return ForwardSideChange(target, change, kStartSide, true);
}

int CStoryMarker::OnPlainEndTextChanged(const CObjRef& target, const CTextChange& change) {
  return ForwardSideChange(target, change, kEndSide, false);
}

int CStoryMarker::OnPlainStartTextChanged(const CObjRef& target, const CTextChange& change) {
  return ForwardSideChange(target, change, kStartSide, false);
}

int CStoryMarker::OnRangeTextChanged(const CObjRef& target, const CTextChange& change) {
  CObjectHandle* handle = target.Handle();
  CStoryMarker* marker = handle && handle->Owner() ? Of(handle) : nullptr;
  if (!marker || StoreIsGoing(*marker)) return 0;
  const CTextPosition& from = change.position;
  const auto* range = dynamic_cast<const CChangeRangeNotice*>(&change);
  const CTextPosition& to = range ? range->end : change.position;
  // Changes that touch a border count as inside. For a marker from 4 to 9, a change from 9 to 12
  // is noted and one from 10 to 12 is not. A notice without a range is taken as a single point.
  if (marker->start_.IsAfter(to) || marker->end_.IsBefore(from)) return 0;
  marker->MarkChanged(true);
  marker->OnTextChanged();
  return 0;
}

// Element registrations are stored with their paragraph, so each number has to stay with its
// callback; the end has 3 and the start 4, not the order of the sides. The plain callbacks get no
// number because they are not stored.
void CStoryMarker::InstallNotifyCallbacks() {
  SetNotifyCallback(3, &CStoryMarker::OnEndTextChanged);
  SetNotifyCallback(4, &CStoryMarker::OnStartTextChanged);
  SetNotifyCallback(6, &CStoryMarker::OnRangeTextChanged);
}

CRubyMarker::CRubyMarker(CObjectStream& stream, CObjectHandle& handle) : CStoryMarker(stream, handle) {
  // The class of the frame is not checked during the read; Frame does that on its first call.
  frameChecked_ = false;
  stream.ReadRef(frame_);
  stream.SkipExtensionBlocks();
}

CRubyMarker::CRubyMarker(VersionCopyTag tag, CRubyMarker& original)
    : CStoryMarker(tag, original), frame_(original.frame_), frameChecked_(original.frameChecked_) {}

CRubyMarker::~CRubyMarker() {
  if (StoreIsGoing(*this)) {
    // The link is dropped without touching the frame, which may already be gone in the teardown.
    frame_.Forget();
    return;
  }
  if (Handle() && Handle()->Current() == this) {
    // The frame's link back is cleared only when it still names this marker, since the frame may
    // have been given to another one.
    if (auto* frame = frame_.Get() ? dynamic_cast<CRubyLayout*>(frame_.Get()->GetObject()) : nullptr;
        frame && frame->RubyMarker() == Handle())
      frame->SetRubyMarker(nullptr);
  }
}

CObjRef CRubyMarker::Create() {
  CObjRef made;
  made.AttachPointer((new CRubyMarker)->Handle());
  return made;
}

CPersistentObject* CRubyMarker::Read(CReadContext& context) { return CreateFromStreamOf<CRubyMarker>(context); }

uint16_t CRubyMarker::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteRangeFields(stream);
    stream.WriteEndOfBlocks();
    stream.WriteRef(Frame());
    stream.WriteEndOfBlocks();
  });
}

int CRubyMarker::SaveVersionCopy() {
  new CRubyMarker(VersionCopyTag{}, *this);
  return 1;
}

void CRubyMarker::CountReferences(CRecountWorkList& work) {
  CStoryMarker::CountReferences(work);
  // Called for its check: a link to something that is no ruby frame is dropped before it would be
  // counted.
  Frame();
  CountPinnedReference(frame_, work);
}

CObjectHandle* CRubyMarker::Frame() const {
  if (!frameChecked_) {
    auto* self = const_cast<CRubyMarker*>(this);
    // Set before GetObject, so that a call that comes back here while the frame is fetched does
    // not start the check again.
    self->frameChecked_ = true;
    CObjectHandle* frame = frame_.Get();
    if (frame && !dynamic_cast<CRubyLayout*>(frame->GetObject())) self->frame_.Forget();
  }
  return frame_.Get();
}

void CRubyMarker::SetFrame(CObjectHandle* frame) {
  // Settles a link that was read but not yet checked, so that Assign does not have to replace one
  // of the wrong class. A given ruby frame is then told its marker, which makes the link run both
  // ways.
  Frame();
  BeforeModify();
  frame_.Assign(frame);
  if (auto* layout = frame ? dynamic_cast<CRubyLayout*>(frame->GetObject()) : nullptr) layout->SetRubyMarker(Handle());
}

// Undoes both directions of the link. The frame's side is cleared first, while this marker's
// reference still holds the frame.
void CRubyMarker::ClearFrameLink() {
  CObjectHandle* frame = Frame();
  if (!frame) return;
  if (auto* layout = dynamic_cast<CRubyLayout*>(frame->GetObject()); layout && layout->RubyMarker() == Handle())
    layout->SetRubyMarker(nullptr);
  BeforeModify();
  frame_.Release();
}

CRubyMarker* CRubyMarker::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CRubyMarker*>(handle->GetObject()) : nullptr;
}

}  // namespace scx
