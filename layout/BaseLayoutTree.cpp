// The layout tree: insertion by layer, moves and removals, finders, copies
// and facing pages; and invalidation, which reports every change up the
// tree.
#include <algorithm>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/Document.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"

namespace scx {

// These steps are handed to DistinctRunLength and FindInRun, so one bounded walk serves parents
// and siblings in both directions.
CObjectHandle* LayoutParentStep(CObjectHandle* handle);
CObjectHandle* LayoutNextSibling(CObjectHandle* handle);
CObjectHandle* LayoutPreviousSibling(CObjectHandle* handle);

namespace {

// A null document counts as not initialised, so callers may pass the result of FromRef unchecked.
bool IsInitialised(const CDocument* document) {
  return document && document->HasFlag(CDocument::kFlagInitialised);
}

// The layout the walk from `from` by `step` reaches first for which
// `matches` answers true, each sibling once.
template <typename Step, typename Matches>
CBaseLayout* FindSibling(CObjectHandle* from, Step step, Matches matches) {
  return CBaseLayout::Of(FindInRun(from, step, [&](CObjectHandle* at) {
    CBaseLayout* layout = CBaseLayout::Of(at);
    // A handle that gives no layout is passed over, so the callbacks can take a reference and skip
    // the null test.
    return layout && matches(*layout);
  }));
}

}  // namespace

// --- Invalidation ---

CLayoutChangeRecord* CBaseLayout::EnsureChangeRecord() {
  // Without memory the record stays none and the report is dropped.
  if (!change_) change_.reset(new (std::nothrow) CLayoutChangeRecord);
  return change_.get();
}

// After this call change_ may be null, so no pointer to the record may be kept across it.
void CBaseLayout::FreeChangeRecordIfClear() {
  if (change_ && change_->IsClear()) change_.reset();
}

// One suspended layout blocks reports from its whole subtree, because the walk tests this layout
// and then each ancestor. The distinct run length bounds it should the parent links form a loop.
bool CBaseLayout::IsInvalidationAllowed() const {
  const CBaseLayout* at = this;
  size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  for (size_t i = 0; i < n && at; ++i, at = at->ParentLayout()) {
    if (at->change_ && at->change_->suspended) return false;
  }
  return true;
}

// Suspensions nest by count: after two calls, one ResumeInvalidation leaves the count at 1 and
// reports are still refused.
void CBaseLayout::SuspendInvalidation() {
  if (CLayoutChangeRecord* record = EnsureChangeRecord()) ++record->suspended;
}

void CBaseLayout::ResumeInvalidation() {
  if (!change_) return;
  // The count stops at zero, so a surplus resume cannot wrap it round and block the subtree.
  if (change_->suspended) --change_->suspended;
  FreeChangeRecordIfClear();
}

void CBaseLayout::MarkChanged() {
  // The document's upward mark is set only when this layout goes from unmarked to marked; repeated
  // changes end here.
  if (HasOption(kChangedMark)) return;
  BeforeModify();
  flags_[kFirstFlags] |= kChangedMark;
  if (CDocument* document = CDocument::FromRef(GetDocument())) document->SetMarkFlagUpward(true);
}

// Walks the subtree with an explicit stack. Switching on goes through MarkChanged and so reaches
// the document too; switching off clears only the layouts' own bits.
void CBaseLayout::SetChangedRecursive(bool on) {
  std::vector<CBaseLayout*> pending{this};
  std::vector<CBaseLayout*> seen;
  while (!pending.empty()) {
    CBaseLayout* at = pending.back();
    pending.pop_back();
    // Tree links may lead back to a layout already handled; without this test the loop would not
    // end.
    if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
    seen.push_back(at);
    if (on) {
      at->MarkChanged();
    } else {
      at->SetFlagBits(kFirstFlags, kChangedMark, false);
    }
    at->ForEachChild([&](CBaseLayout& child) { pending.push_back(&child); });
  }
}

void CBaseLayout::AddPendingReasons(uint16_t reasons) {
  if (CLayoutChangeRecord* record = EnsureChangeRecord()) record->pending |= reasons;
}

void CBaseLayout::SetChildChangeCount(uint16_t n) {
  // Setting zero where there is no record must not allocate one just to hold the zero.
  if (!change_ && n == 0) return;
  if (CLayoutChangeRecord* record = EnsureChangeRecord()) {
    record->changedChildren = n;
    FreeChangeRecordIfClear();
  }
}

void CBaseLayout::CountChildChange() {
  if (CLayoutChangeRecord* record = EnsureChangeRecord()) ++record->changedChildren;
}

// Tests this layout first, whatever its kind, and climbs on only while the parent is table-like. A
// pending reason above the first parent of another kind is therefore not seen.
bool CBaseLayout::HasPendingUpward(uint16_t reasons) const {
  const CBaseLayout* at = this;
  size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  for (size_t i = 0; i < n && at; ++i) {
    if (at->change_ && (at->change_->pending & reasons)) return true;
    CBaseLayout* parent = at->ParentLayout();
    if (!parent || !parent->IsTableLike()) return false;
    at = parent;
  }
  return false;
}

void CBaseLayout::TouchAnchorText() {
  CObjRef story = GetAnchorStory();
  if (story.IsEmpty()) return;
  // The anchor's story records one change at the anchor; composing it is
  // the host's.
  if (CDocument* document = CDocument::FromRef(GetDocument())) document->NoteChange(4, true);
}

// Each pass either returns or hands the report to the parent and loops. The argument record
// decides whether the reasons are stored at the end, and mark whether kNeedsLayout is set; a climb
// forces mark to 1 but leaves record as given.
void CBaseLayout::Invalidate(uint16_t reasons, uint16_t record, int32_t hookArg, int32_t, int32_t, uint16_t mark) {
  CBaseLayout* layout = this;
  uint16_t r = reasons;
  // Each continuation moves one parent up; a parent seen before ends it.
  std::vector<CBaseLayout*> visited;
  while (layout) {
    if (std::find(visited.begin(), visited.end(), layout) != visited.end()) return;
    visited.push_back(layout);
    if (!layout->IsInvalidationAllowed()) return;
    CLayoutChangeRecord* change = layout->change_.get();
    // Nothing new to report: every reason in r is already pending. With r equal to 0 the test
    // holds with or without a record, so such a call always ends here at the latest. Validity is
    // still cleared, since it may have been set again since the first report.
    if ((!change && r == 0) || (change && (change->pending & r) == r)) {
      if (r & kReasonMetrics) layout->ClearValidity(kValidityBits);
      return;
    }
    CDocument* document = CDocument::FromRef(layout->GetDocument());
    CDocument* root = CDocument::FromRef(layout->GetRootDocument());
    if (!root && document) root = document->GetRootDocument();
    if (!IsInitialised(root) || !IsInitialised(document)) return;
    // With a live update word of zero nothing is marked or recorded; only the validity bits are
    // dropped.
    if (root->LiveUpdateWord() == 0) {
      if (r & kReasonMetrics) layout->ClearValidity(kValidityBits);
      return;
    }
    // Tracked: a host composes pages from what is recorded here.
    if (!layout->HasSecond(kNoChangedMark)) layout->MarkChanged();
    // Widening r here, before the steps below, makes a content change also clear validity, touch
    // the anchor text and count as a metrics change for the parent.
    if ((r & kReasonContent) && layout->HasAnySideFlag()) r |= kReasonMetrics;
    if (r & (kReasonArrangement | kReasonAnchor | kReasonMetrics)) layout->TouchAnchorText();
    if (r & kReasonMetrics) layout->ClearValidity(kValidityBits);
    change = layout->change_.get();
    // An insertion or removal replaces a pending arrangement. The new reasons are stored at once,
    // so they are kept even when record is 0.
    if ((r & (kReasonRemoved | kReasonInserted)) && change && (change->pending & kReasonArrangement)) {
      change->pending &= static_cast<uint16_t>(~kReasonArrangement);
      layout->AddPendingReasons(r);
    }
    CBaseLayout* parent = layout->ParentLayout();
    if (parent && parent != layout && parent->IsTableLike() && !parent->StopsParentWalk()) {
      // A table-like layout above already has one of these reasons or a size change pending, which
      // covers this layout. Its own entry is withdrawn and its pending reasons zeroed, and the
      // return comes before kNeedsLayout is set.
      if (parent->HasPendingUpward(r | kReasonSize)) {
        if (layout->change_ && layout->change_->pending) {
          document->RemoveFromReflowList(layout->Handle());
          layout->change_->pending = 0;
          layout->FreeChangeRecordIfClear();
        }
        return;
      }
      const CLayoutChangeRecord* above = parent->change_.get();
      // Two reports from below are kept apart; the third becomes one report on the parent. The
      // count goes 0, 1, 2, then the next report finds 2, prunes the parent's entries and climbs
      // as kReasonSize. Once that is pending on the parent, a fourth stops at the HasPendingUpward
      // test. The count is of reports, so one child reporting two different reasons adds two.
      if (above && above->changedChildren >= 2) {
        // When the last counted reason and this one are both 1, the reason climbs unchanged and
        // the reflow list is not pruned.
        if (above->parentReason == 1 && r == 1) {
          r = 1;
        } else {
          document->PruneReflowList(parent->Handle());
          r = kReasonSize;
        }
        layout = parent;
        hookArg = 0;
        mark = 1;
        continue;
      }
      parent->CountChildChange();
      // CountChildChange may have failed to allocate the record, hence the test.
      if (parent->change_) parent->change_->parentReason = r;
    }
    if (layout->IsTableLike() && (r & kReasonSize)) {
      // Earlier arrangement and removal reasons are taken into r before the prune, so that they
      // are stored again with the size change below.
      if (layout->change_) r |= layout->change_->pending & (kReasonArrangement | kReasonRemoved);
      document->PruneReflowList(layout->Handle());
    }
    if (record) layout->AddPendingReasons(r);
    if (mark) layout->SetFlagBits(kFirstFlags, kNeedsLayout, true);
    (void)hookArg;
    return;
  }
}

// Pending reasons are given up only while invalidation is allowed; the child count and parent
// reason are reset in either case. The suspension count is left alone, so a matching
// ResumeInvalidation still works.
void CBaseLayout::ReleaseChangeRecord() {
  if (!change_) return;
  CBaseLayout* parent = ParentLayout();
  if (parent == this) parent = nullptr;
  if (change_->pending && IsInvalidationAllowed()) {
    // The parent's count starts afresh only if the parent has nothing pending itself; otherwise
    // the count still belongs to that report.
    if (parent && !(parent->change_ && parent->change_->pending)) parent->SetChildChangeCount(0);
    change_->pending = 0;
  }
  change_->changedChildren = 0;
  change_->parentReason = 0;
  FreeChangeRecordIfClear();
}

// Unlike ReleaseChangeRecord, this ignores suspension and resets the parent's count even when
// nothing was pending here.
void CBaseLayout::ClearChangeRecord() {
  if (!change_) return;
  CBaseLayout* parent = ParentLayout();
  if (parent && parent != this && !(parent->change_ && parent->change_->pending)) parent->SetChildChangeCount(0);
  change_->pending = 0;
  change_->parentReason = 0;
  change_->changedChildren = 0;
  FreeChangeRecordIfClear();
}

// --- Tree ---

bool CBaseLayout::RefusesChild(const CBaseLayout* child) const {
  // Refusing a child that is an ancestor of this layout keeps the tree free of loops: such a link
  // would make the layout its own ancestor.
  return !child || child == this || LiesAtOrBelow(*this, *child);
}

// Climbs from below towards the root looking for above, and a layout counts as lying at itself.
// With a page holding a frame, the frame lies at or below the page but not the reverse.
bool CBaseLayout::LiesAtOrBelow(const CBaseLayout& below, const CBaseLayout& above) {
  CObjectHandle* target = above.Handle();
  CObjectHandle* at = below.Handle();
  size_t n = DistinctRunLength(at, LayoutParentStep);
  for (size_t i = 0; i < n && at; ++i, at = LayoutParentStep(at)) {
    if (at == target) return true;
  }
  return false;
}

// Keeps children in ascending layer order. With layers 1, 1, 3, a child of layer 2 goes between 1
// and 3 either way, while a child of layer 1 goes to the front when before is set and just ahead
// of the 3 when it is not. The child is not detached from an earlier parent here; MoveTo does that
// first.
void CBaseLayout::InsertChild(CBaseLayout* child, CBaseLayout* neighbour, bool before, uint16_t invalidateArg) {
  if (RefusesChild(child)) return;
  const uint8_t layer = child->GetLayer();
  // A neighbour under another parent or in another layer would break the layer order, so it is
  // ignored and the place is found by layer alone.
  if (neighbour && (neighbour->ParentHandle() != Handle() || neighbour == child || neighbour->GetLayer() != layer)) {
    neighbour = nullptr;
  }
  if (!Children().FirstHandle()) {
    AppendChild(child);
  } else if (neighbour) {
    if (before) {
      InsertChildBefore(child, neighbour);
    } else {
      InsertChildAfter(child, neighbour);
    }
  } else if (before) {
    // First among its layer: before the first child of this layer or above.
    CBaseLayout* at = FindSibling(Children().FirstHandle(), LayoutNextSibling,
                                  [&](CBaseLayout& sibling) { return sibling.GetLayer() >= layer; });
    if (at) {
      InsertChildBefore(child, at);
    } else {
      // All children stand in lower layers, so the end is the right place.
      AppendChild(child);
    }
  } else {
    // Last among its layer: after the last child of this layer or below.
    // Walking from the end finds the place at once while children stand
    // in layer order.
    CBaseLayout* at = FindSibling(Children().LastHandle(), LayoutPreviousSibling,
                                  [&](CBaseLayout& sibling) { return sibling.GetLayer() <= layer; });
    if (at) {
      InsertChildAfter(child, at);
    } else {
      // All children stand in higher layers, so the child goes to the front.
      InsertChildFirst(child);
    }
  }
  // The argument arrives as Invalidate's record, where 0 skips the final storing of reasons.
  child->Invalidate(kReasonInserted, invalidateArg);
}

void CBaseLayout::AddChild(CBaseLayout* child, CBaseLayout* neighbour, bool before, uint16_t invalidateArg) {
  if (RefusesChild(child)) return;
  InsertChild(child, neighbour, before, invalidateArg);
  // The subtree takes this layout's option bit only if the child really was linked here.
  if (child->ParentHandle() != Handle()) return;
  child->SetOptionBit19Recursive(HasOption(kOptionBit19));
  SetFlagBits(kFirstFlags, kNeedsLayout, true);
}

void CBaseLayout::SetOptionBit19Recursive(bool on) {
  std::vector<CBaseLayout*> pending{this};
  std::vector<CBaseLayout*> seen;
  while (!pending.empty()) {
    CBaseLayout* at = pending.back();
    pending.pop_back();
    if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
    seen.push_back(at);
    at->SetFlagBits(kFirstFlags, kOptionBit19, on);
    at->ForEachChild([&](CBaseLayout& child) { pending.push_back(&child); });
  }
}

void CBaseLayout::MoveTo(CBaseLayout* newParent, CBaseLayout* neighbour, bool before, bool notify,
                         uint16_t invalidateArg) {
  // The refusal comes before the removal, so a move that cannot be made leaves the layout where it
  // was.
  if (!newParent || newParent->RefusesChild(this)) return;
  // The new parent's list takes its count before the old one lets go.
  CObjRef keep(Handle());
  const bool hadParent = Parent() != nullptr;
  if (hadParent) RemoveFromParent(this, notify);
  newParent->AddChild(this, neighbour, before, invalidateArg);
  if (hadParent) {
    // With notify set, the removal and insertion may each have left a reason pending. The
    // arrangement is reported first and the other two are then masked out, so the move stands as a
    // single arrangement change.
    Invalidate(kReasonArrangement);
    if (change_) {
      change_->pending &= static_cast<uint16_t>(~(kReasonRemoved | kReasonInserted));
      FreeChangeRecordIfClear();
    }
  }
}

void CBaseLayout::MoveForward() {
  // Goes after the next sibling: of A, B, C, moving B gives A, C, B. The sibling is looked up
  // before MoveTo unlinks this layout. If it is in a higher layer, InsertChild ignores it and the
  // layout stays last in its own layer.
  if (CBaseLayout* parent = ParentLayout()) MoveTo(parent, Of(NextHandle()), false, true, 1);
}

void CBaseLayout::MoveBackward() {
  // The mirror of MoveForward: of A, B, C, moving C gives A, C, B.
  if (CBaseLayout* parent = ParentLayout()) MoveTo(parent, Of(PreviousHandle()), true, true, 1);
}

// Looks only at the direct neighbour, which is enough because InsertChild keeps siblings in layer
// order.
bool CBaseLayout::IsFirstInLayer() const {
  CBaseLayout* previous = Of(PreviousHandle());
  return !previous || previous->GetLayer() < GetLayer();
}

bool CBaseLayout::IsLastInLayer() const {
  CBaseLayout* next = Of(NextHandle());
  return !next || next->GetLayer() > GetLayer();
}

void CBaseLayout::RemoveFromParent(CBaseLayout* child, bool notify) {
  if (!child) return;
  child->UnlinkFromChain();
  // The report must come while the parent link still stands, since Invalidate uses it to reach
  // table-like parents and the suspensions above.
  if (notify) child->Invalidate(kReasonRemoved);
  CTreeObject::RemoveFromParent(child, notify ? LinkNotice::kNotify : LinkNotice::kSilent);
}

void CBaseLayout::DetachIfAttached(CBaseLayout* layout, bool notify) {
  if (layout && layout->Parent()) RemoveFromParent(layout, notify);
}

// Removes from first through last, or to the end of the siblings when last is null or does not
// follow first.
void CBaseLayout::RemoveChildren(CBaseLayout* first, CBaseLayout* last, bool notify) {
  if (!first || first->ParentHandle() != Handle()) return;
  std::vector<CObjRef> run;
  CObjectHandle* start = first->Handle();
  size_t n = DistinctRunLength(start, LayoutNextSibling);
  CObjectHandle* at = start;
  for (size_t i = 0; i < n && at; ++i, at = LayoutNextSibling(at)) {
    // References are gathered before anything is unlinked, because removing a child breaks the
    // sibling links the walk follows.
    run.emplace_back(at);
    if (last && at == last->Handle()) break;
  }
  for (const CObjRef& ref : run) {
    CBaseLayout* layout = Of(ref.Handle());
    if (!layout || layout == this) continue;
    if (notify) {
      CDocument* root = CDocument::FromRef(layout->GetRootDocument());
      if (root && layout->GetOptionBit0()) root->RemoveLayoutFromCursors(layout->Handle());
      layout->Invalidate(kReasonRemoved);
    }
    layout->UnlinkFromChain();
    CTreeObject::RemoveFromParent(layout, notify ? LinkNotice::kNotify : LinkNotice::kSilent);
  }
}

CObjRef CBaseLayout::FindChildByTypeName(int32_t atom) const {
  CBaseLayout* found = FindSibling(Children().FirstHandle(), LayoutNextSibling,
                                   [&](CBaseLayout& child) { return child.GetTypeName() == atom; });
  return found && found != this ? CObjRef(found->Handle()) : CObjRef();
}

CObjRef CBaseLayout::FindNextSiblingOfSameType() const {
  const int32_t type = GetTypeName();
  const char* text = TypeName();
  CBaseLayout* found = FindSibling(NextHandle(), LayoutNextSibling, [&](CBaseLayout& sibling) {
    // Both the type atom and the type text must agree for a sibling to count.
    return &sibling != this && sibling.GetTypeName() == type && std::string(sibling.TypeName()) == text;
  });
  return found ? CObjRef(found->Handle()) : CObjRef();
}

CObjRef CBaseLayout::FindPreviousSiblingOfSameType() const {
  const int32_t type = GetTypeName();
  const char* text = TypeName();
  CBaseLayout* found = FindSibling(PreviousHandle(), LayoutPreviousSibling, [&](CBaseLayout& sibling) {
    return &sibling != this && sibling.GetTypeName() == type && std::string(sibling.TypeName()) == text;
  });
  return found ? CObjRef(found->Handle()) : CObjRef();
}

CObjRef CBaseLayout::GetTopLevelLayoutRef() const {
  const CBaseLayout* at = this;
  size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  // Counting starts at 1 because the run length includes this layout, leaving one step fewer. The
  // walk ends below a parent that stops it, and a layout with no parent answers with itself.
  for (size_t i = 1; i < n; ++i) {
    CBaseLayout* parent = at->ParentLayout();
    if (!parent || parent->StopsParentWalk()) break;
    at = parent;
  }
  return CObjRef(at->Handle());
}

CObjRef CBaseLayout::FindGroupAncestor() const {
  // The search starts at the parent, so a group finds the group around it and not itself.
  const CBaseLayout* at = ParentLayout();
  size_t n = DistinctRunLength(ParentHandle(), LayoutParentStep);
  for (size_t i = 0; i < n && at; ++i, at = at->ParentLayout()) {
    if (at != this && at->IsGroup()) return CObjRef(at->Handle());
  }
  return CObjRef();
}

bool CBaseLayout::IsInStyle() const {
  const CBaseLayout* at = this;
  size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  for (size_t i = 0; i < n && at; ++i, at = at->ParentLayout()) {
    if (at->HasState(kRegisteredStyle)) return true;
  }
  return false;
}

// Takes over the source's flags except those describing this object's own state. kContentHeld, for
// one, tells whether this layout has dropped its content reference; copying it would unbalance the
// counting in SetContentReleased.
void CBaseLayout::CopyLayoutFlags(const CBaseLayout& source) {
  if (&source == this) return;
  BeforeModify();
  flags_[kFirstFlags] = (source.flags_[kFirstFlags] & ~kOptionBit2) | (flags_[kFirstFlags] & kOptionBit2);
  const uint32_t kept = kAnchorChanging | kContentHeld;
  flags_[kSecondFlags] = (source.flags_[kSecondFlags] & ~kept) | (flags_[kSecondFlags] & kept);
  flags_[kThirdFlags] = source.flags_[kThirdFlags];
  overrideWord_ = source.overrideWord_;
  sideBits_ = source.sideBits_;
}

// --- Copies ---

CObjRef CBaseLayout::CopyIntoFoundry(CObjectOwner& foundry, CLayoutCopyMap& map, uint16_t a, uint16_t b,
                                     uint16_t c) {
  CObjRef copy = NewOfSameClass();
  CBaseLayout* made = Of(copy.Handle());
  if (!made) return CObjRef();
  copy.Handle()->SetOwner(&foundry);
  // Building the copy must report nothing; the matching resume follows once the contents are in
  // place.
  made->SuspendInvalidation();
  // The stand-in settings go with the flags; the copy is a style only when
  // this layout is one.
  made->CopyStyleSettingsFrom(*this);
  made->flags_[kThirdFlags] = flags_[kThirdFlags];
  // What a copy does not share starts as on a new layout.
  made->flags_[kFirstFlags] &= ~kOptionBit2;
  made->flags_[kSecondFlags] &= ~(kAnchorChanging | kContentHeld);
  CopyKindFieldsTo(*made);
  if (HasName()) made->SetNameAtom(NameAtom());
  // Entered before the contents are copied, so that a child leading back to this layout is found
  // in the map and not copied without end.
  map.Add(Handle(), copy);
  CopyContentsTo(foundry, map, *made, a, b, c);
  made->ResumeInvalidation();
  return copy;
}

// Copies the style settings and name only: children are not copied.
CObjRef CBaseLayout::CopyAsStyleIntoFoundry(CObjectOwner& foundry, CLayoutCopyMap& map, uint16_t a) {
  CObjRef copy = NewOfSameClass();
  CBaseLayout* made = Of(copy.Handle());
  if (!made) return CObjRef();
  copy.Handle()->SetOwner(&foundry);
  made->CopyStyleSettingsFrom(*this);
  if (HasName()) made->SetNameAtom(NameAtom());
  map.Add(Handle(), copy);
  (void)a;
  return copy;
}

void CBaseLayout::CopyContentsTo(CObjectOwner& foundry, CLayoutCopyMap& map, CBaseLayout& target, uint16_t a,
                                 uint16_t b, uint16_t c) {
  if (&target == this) return;
  target.CopyLayoutFlags(*this);
  // Emptying the target first, without notice, keeps its earlier children from standing beside the
  // copies.
  if (CBaseLayout* first = Of(target.Children().FirstHandle())) target.RemoveChildren(first, nullptr, false);
  // The originals stay where they are: no counts are taken on them.
  std::vector<CObjectHandle*> children;
  CObjectHandle* last = Children().LastHandle();
  size_t n = DistinctRunLength(last, LayoutPreviousSibling);
  CObjectHandle* at = last;
  // Gathered from last to first because each copy is added at the front of its layer. For A, B, C
  // the copies go in as C, then B, then A, which restores the order.
  for (size_t i = 0; i < n && at; ++i, at = LayoutPreviousSibling(at)) children.push_back(at);
  for (CObjectHandle* handle : children) {
    CBaseLayout* child = Of(handle);
    // A tree read from a file may lead back to a layout being copied.
    if (!child || child == this || child == &target || map.Find(child->Handle())) continue;
    // A nonzero c turns a into 1 for everything below, while the layout first asked for keeps the
    // value it was given.
    CObjRef copy = child->CopyIntoFoundry(foundry, map, c ? 1 : a, b, c);
    if (CBaseLayout* made = Of(copy.Handle())) target.AddChild(made, nullptr, true, 0);
  }
  CopyPropertiesTo(CObjRef(target.Handle()));
}

// Each call has a map of its own, so two calls yield two separate trees; SetFacingPages relies on
// this for its even and odd copies.
CObjRef CBaseLayout::CopyToDocument(CObjectOwner& foundry, uint16_t a, uint16_t b, uint16_t c) {
  CLayoutCopyMap map;
  return CopyIntoFoundry(foundry, map, a, b, c);
}

CObjRef CBaseLayout::CopyStyleToDocument(CObjectOwner& foundry, uint16_t a) {
  CLayoutCopyMap map;
  return CopyAsStyleIntoFoundry(foundry, map, a);
}

// --- Facing pages ---

CObjRef CBaseLayout::GetEvenPageChild() const {
  if (!HasFacingPages()) return CObjRef();
  CBaseLayout* found = FindSibling(Children().FirstHandle(), LayoutNextSibling,
                                   [&](CBaseLayout& child) { return &child != this && child.IsUseWhenEven(); });
  return found ? CObjRef(found->Handle()) : CObjRef();
}

CObjRef CBaseLayout::GetOddPageChild() const {
  if (!HasFacingPages()) return CObjRef();
  CBaseLayout* found = FindSibling(Children().FirstHandle(), LayoutNextSibling,
                                   [&](CBaseLayout& child) { return &child != this && child.IsUseWhenOdd(); });
  return found ? CObjRef(found->Handle()) : CObjRef();
}

// An even or odd page answers with the parent that holds the pair; every other layout answers with
// itself.
CObjRef CBaseLayout::GetFacingPagesOwnerRef() const {
  CBaseLayout* parent = ParentLayout();
  if (IsPage() && !HasFacingPages() && parent && parent != this && parent->HasFacingPages()) {
    return CObjRef(parent->Handle());
  }
  return CObjRef(Handle());
}

// The pages of a pair are judged together: if only the even one has the flag, asking the odd one
// also gives true.
uint16_t CBaseLayout::NeedsLayout() const {
  CBaseLayout* parent = ParentLayout();
  if (parent && parent != this && parent->HasFacingPages()) {
    CBaseLayout* even = Of(parent->GetEvenPageChild().Handle());
    CBaseLayout* odd = Of(parent->GetOddPageChild().Handle());
    return (even && even->HasOption(kNeedsLayout)) || (odd && odd->HasOption(kNeedsLayout));
  }
  return HasOption(kNeedsLayout);
}

// A set kContentHeld means this layout's content reference has been dropped. Testing it first
// makes each drop match one later add, however often the call is repeated.
void CBaseLayout::SetContentReleased(bool on) {
  CObjectHandle* content = GetContent();
  if (!content) return;
  if (on && !HasSecond(kContentHeld)) {
    content->DropObjectRef();
    SetFlagBits(kSecondFlags, kContentHeld, true);
  } else if (!on && HasSecond(kContentHeld)) {
    content->AddObjectRef();
    SetFlagBits(kSecondFlags, kContentHeld, false);
  }
}

// Switching on either splits this layout into an even and an odd copy or takes the pair from its
// style; switching off folds the odd child back into this layout.
void CBaseLayout::SetFacingPages(bool on) {
  if (on == (HasFacingPages() != 0)) return;
  CObjectOwner* foundry = Handle() ? Handle()->Owner() : nullptr;
  CBaseLayout* style = StyleLayout();
  // Compared with the state before the change. With this layout still off, a style that is also
  // off agrees and the pair is built here, while a style that is on disagrees and supplies the
  // pair through SetStyle.
  const bool styleAgrees = !style || (style->HasFacingPages() != 0) == (HasFacingPages() != 0);
  if (on && styleAgrees) {
    if (!foundry) return;
    CObjRef even = CopyToDocument(*foundry, styleAgrees, 0, 1);
    CObjRef odd = CopyToDocument(*foundry, styleAgrees, 0, 1);
    CBaseLayout* pair[2] = {Of(even.Handle()), Of(odd.Handle())};
    // Both copies must exist before this layout is touched, so a failure leaves it as it was.
    if (!pair[0] || !pair[1]) return;
    for (int i = 0; i < 2; ++i) {
      CBaseLayout* copy = pair[i];
      copy->SetNameAtom(kNoAtom);
      if (i == 0) {
        copy->SetUseWhenEven();
      } else {
        copy->SetUseWhenOdd();
      }
      copy->SetContent(GetContent(), true);
      // CopyLayoutFlags does not carry the released state over, so it is set anew once the copy
      // has its content.
      if (HasSecond(kContentHeld)) copy->SetContentReleased(true);
      // The pages of the pair must not count as holders of a pair themselves, or
      // GetFacingPagesOwnerRef would stop at them.
      copy->SetFlagBits(kFirstFlags, kFacingPages, false);
      if (IsInStyle()) copy->RefreshFromStyle();
      copy->LinkTreeInto(chainFirst_, chainLast_);
    }
    // The old children can go because each copy has its own copies of them.
    if (CBaseLayout* first = Of(Children().FirstHandle())) RemoveChildren(first, nullptr, true);
    // The odd page goes in first and the even page then in front of it, giving even, odd.
    AddChild(pair[1], nullptr, true, 1);
    AddChild(pair[0], nullptr, true, 1);
    SetFlagBits(kFirstFlags, kFacingPages, true);
  } else if (on) {
    // The style brings its even and odd children in as children of this
    // layout; taking this layout's settings into them comes with applying
    // styles.
    SetStyle(style->Handle(), true, true, true, false);
  } else {
    // Both are fetched while kFacingPages is still set, as the finders return nothing once it is
    // cleared. Only the odd page's contents are taken over; the even page is detached with its
    // own.
    CObjRef even = GetEvenPageChild();
    CObjRef odd = GetOddPageChild();
    if (CBaseLayout* layout = Of(even.Handle())) DetachIfAttached(layout, true);
    if (CBaseLayout* from = Of(odd.Handle())) {
      // Saved before the odd page's settings are written over this layout, and put back
      // afterwards; the odd page was made without a name.
      const int32_t name = NameAtom();
      const bool released = HasSecond(kContentHeld);
      CopyLayoutFlags(*from);
      from->CopyPropertiesTo(CObjRef(Handle()));
      std::vector<CObjRef> moved;
      // Listed first, because moving a child changes the list being walked.
      from->ForEachChild([&](CBaseLayout& child) { moved.emplace_back(child.Handle()); });
      for (const CObjRef& ref : moved) {
        if (CBaseLayout* child = Of(ref.Handle()); child && child != this) {
          RemoveFromParent(child, false);
          // Going last in its layer each time, the children keep their order. No notice is stored,
          // since one arrangement change is reported at the end.
          InsertChild(child, nullptr, false, 0);
        }
      }
      SetFlagBits(kSecondFlags, kContentHeld, released);
      SetUseWhenAlways();
      if (style) SetStyle(style->Handle(), false, true, true, false);
      SetFlagBits(kSecondFlags, kMadeFromStyle, false);
      SetContent(from->GetContent(), true);
      SetNameAtom(name);
      // Detached only after its flags, properties, children and content have been taken.
      DetachIfAttached(from, true);
    }
    SetFlagBits(kFirstFlags, kFacingPages, false);
  }
  Invalidate(kReasonArrangement);
}

}  // namespace scx
