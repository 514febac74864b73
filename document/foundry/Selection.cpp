/*
 * Selections that hold a target, count themselves on it, and can be detached and reattached. An
 * attached selection has a reference to the target and one entry in its selection count; detaching
 * gives up both but remembers the handle. Text selections also have their positions tracked while
 * attached, and cell selections pass the same steps to their range. Two selections are compared by
 * class and target first, then by the derived class's own test.
 */
#include "document/foundry/Selection.h"

#include <new>

#include "core/object/ObjectHandle.h"
#include "core/object/PersistentObject.h"
#include "layout/SelectionCount.h"

namespace scx {
namespace {

template <typename T>
CObjRef MakeSelection(T* made) {
  CObjRef ref;
  ref.AttachPointer(made);
  return ref;
}

void TrackIfInParagraph(CTextPosition& position, bool sticky) {
  if (position.ParagraphHandle() && !position.IsTracked()) position.Track(sticky);
}

void UntrackIfTracked(CTextPosition& position) {
  if (position.IsTracked()) position.Untrack();
}

}  // namespace

CObjRef CSelection::Create() { return MakeSelection(new CSelection); }

// Derived destructors have already run, so a text selection's positions are untracked before the
// target is let go.
CSelection::~CSelection() {
  if (detached_) {
    // The count on the target was dropped when it was detached.
    target_.Clear();
    return;
  }
  if (CSelectionCount* count = TargetCount()) count->RemoveSelection();
}

CSelectionCount* CSelection::TargetCount() const {
  CObjectHandle* handle = target_.Handle();
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  return dynamic_cast<CSelectionCount*>(object);
}

// The target can be set once: a later call, or an empty target, changes nothing.
void CSelection::SetTarget(const CObjRef& target) {
  if (!target_.IsEmpty() || target.IsEmpty()) return;
  target_.AssignFrom(target);
  if (detached_) {
    // A detached selection counts nothing: the reference alone is kept.
    target_.Handle()->ReleaseRef();
    return;
  }
  if (CSelectionCount* count = TargetCount()) count->AddSelection();
}

void CSelection::Detach() {
  if (detached_) return;
  detached_ = 1;
  // Uncounted before the reference is released, because that release may be the last and end the
  // target. The handle stays in target_ for Reattach, so something else must keep it alive in the
  // meantime.
  if (CSelectionCount* count = TargetCount()) count->RemoveSelection();
  if (CObjectHandle* handle = target_.Handle()) handle->ReleaseRef();
}

void CSelection::Reattach() {
  if (!detached_) return;
  // The reverse of Detach: the reference is taken first, so the target is held while the count
  // changes.
  if (CObjectHandle* handle = target_.Handle()) handle->AddRef();
  if (CSelectionCount* count = TargetCount()) count->AddSelection();
  detached_ = 0;
}

// The class ids are compared before AgreesWith runs, which is what makes the static_cast in its
// overrides valid.
bool CSelection::IsSameAs(const CSelection& other) const {
  return GetClassId() == other.GetClassId() && target_.Handle() == other.target_.Handle() && second_ == other.second_ &&
         AgreesWith(other);
}

bool CSelection::AgreesWith(const CSelection&) const { return true; }

CObjRef CTextSelection::Create() { return MakeSelection(new CTextSelection); }

CTextSelection::~CTextSelection() {
  if (!IsDetached()) UntrackAll();
}

int CTextSelection::SetPosition(const CTextPosition& position) {
  // The old position is untracked before it is overwritten, while it still knows where it was
  // tracked.
  UntrackIfTracked(position_);
  position_ = position;
  if (!IsDetached()) TrackIfInParagraph(position_, true);
  return 1;
}

int CTextSelection::SetRange(const CTextPosition& start, const CTextPosition& end) {
  UntrackIfTracked(rangeStart_);
  UntrackIfTracked(rangeEnd_);
  rangeStart_ = start;
  rangeEnd_ = end;
  if (!IsDetached()) {
    TrackIfInParagraph(rangeStart_, true);
    // The end is sticky just when it equals the start, so both ends of an empty range are tracked
    // alike. In a range from 5 to 9 the start is sticky and the end is not.
    TrackIfInParagraph(rangeEnd_, rangeEnd_.Equals(rangeStart_));
  }
  return 1;
}

void CTextSelection::TrackAll() {
  TrackIfInParagraph(position_, true);
  TrackIfInParagraph(rangeStart_, true);
  TrackIfInParagraph(rangeEnd_, rangeEnd_.Equals(rangeStart_));
}

void CTextSelection::UntrackAll() {
  UntrackIfTracked(position_);
  UntrackIfTracked(rangeStart_);
  UntrackIfTracked(rangeEnd_);
}

void CTextSelection::Detach() {
  if (IsDetached()) return;
  // Positions are untracked while the target is still held; Reattach takes the target back before
  // it tracks them again.
  UntrackAll();
  CSelection::Detach();
}

void CTextSelection::Reattach() {
  if (!IsDetached()) return;
  CSelection::Reattach();
  TrackAll();
}

bool CTextSelection::AgreesWith(const CSelection& other) const {
  const auto& text = static_cast<const CTextSelection&>(other);
  return position_.Equals(text.position_) && rangeStart_.Equals(text.rangeStart_) && rangeEnd_.Equals(text.rangeEnd_);
}

CObjRef CCellSelection::Create() { return MakeSelection(new CCellSelection); }

void CCellSelection::Detach() {
  // Tested before range_ is touched, so a second call does not detach the range twice.
  if (IsDetached()) return;
  range_.Detach();
  CSelection::Detach();
}

void CCellSelection::Reattach() {
  if (!IsDetached()) return;
  range_.Reattach();
  CSelection::Reattach();
}

bool CCellSelection::AgreesWith(const CSelection& other) const {
  return range_.SameCorners(static_cast<const CCellSelection&>(other).range_);
}

CObjRef CFrameContentSelection::Create() { return MakeSelection(new CFrameContentSelection); }

}  // namespace scx
