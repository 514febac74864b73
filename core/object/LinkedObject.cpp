/*
 * Keeps doubly linked chains and their heads in step while counting references in one direction
 * only: a head counts its first element and an element its next, whereas previous and last are
 * plain handles. Single elements are linked and unlinked by LinkWithHead and UnlinkWithHead, which
 * mend the neighbours and the head's first, while the CObjectList methods look after last. Edits
 * such as Assign and Clear run the owner's hook before the head changes; ReleaseFirst, TakeOver
 * and the repairs made after a read do not. A version copy's list borrows its first, and
 * borrowedFirst_ decides whether that reference is forgotten or released.
 */
#include "core/object/LinkedObject.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"

namespace scx {

namespace {

CObjectHandle* HandleOf(const CPersistentObject* object) { return object ? object->Handle() : nullptr; }

// A handle without a chained object answers null, so a walk ends there.
CObjectHandle* NextInList(CObjectHandle* handle) {
  CChainedObject* element = CChainedObject::Of(handle);
  return element ? element->NextHandle() : nullptr;
}

}  // namespace

CLinkedObject::CLinkedObject(CObjectStream& stream, CObjectHandle& handle) : CChainedObject(stream, handle) {
  stream.ReadRef(previous_);
  // Records in the older formats have extension blocks at this point, which must be passed before
  // a derived class reads its own fields.
  if (stream.FormatVersion() < kFirstUnblockedFormat) stream.SkipExtensionBlocks();
}

CLinkedObject::CLinkedObject(VersionCopyTag tag, CLinkedObject& original, uint32_t entryNumber)
    : CChainedObject(tag, original, entryNumber), previous_(original.previous_) {}

CLinkedObject::~CLinkedObject() = default;

uint16_t CLinkedObject::Write(CObjectStream& stream, WriteForm) {
  CChainedObject::Write(stream, WriteForm::kFields);
  stream.WriteRef(previous_);
  return kStreamOk;
}

size_t CLinkedObject::StreamSize(uint16_t format, const CStampTable* stamps) const {
  return StoredSize(format, stamps) + CObjectHandle::RefStreamSize(previous_, format, stamps);
}

CLinkedObject* CLinkedObject::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CLinkedObject*>(handle->GetObject()) : nullptr;
}

void CLinkedObject::SetPrevious(CObjectHandle* previous) {
  if (previous == previous_) return;
  BeforeModify();
  previous_ = previous;
}

void CLinkedObject::LinkWithHead(CPinnedObjRef* head, CPersistentObject* headOwner, CLinkedObject* previous,
                                 CLinkedObject* next, LinkNotice notice) {
  CObjRef hold(Handle());
  // The new element takes its count on next before the previous element or the head lets go of it.
  // In the other order next could lose its last count and be freed, with the rest of the chain, in
  // the middle of the insertion.
  SetNext(HandleOf(next));
  SetPrevious(HandleOf(previous));
  if (next) next->SetPrevious(Handle());
  if (previous) {
    previous->SetNext(Handle());
  } else if (head) {
    if (headOwner) headOwner->BeforeModify();
    head->Assign(Handle());
  }
  if (notice == LinkNotice::kNotify) OnLinked();
}

void CLinkedObject::UnlinkWithHead(CPinnedObjRef* head, CPersistentObject* headOwner, LinkNotice notice) {
  // Whoever linked this object may hold its only count.
  CObjRef hold(Handle());
  // For A, B, C with B leaving, A's next becomes C first, which counts C, then C's previous
  // becomes A, and only then are B's own links cleared. Clearing B's next earlier could free C.
  CObjectHandle* next = NextHandle();
  if (CLinkedObject* previous = Previous()) {
    // An element with no previous that the head does not name leaves the head alone, so unlinking
    // one that is in no list does no harm to the list given.
    previous->SetNext(next);
  } else if (head && head->Get() == Handle()) {
    if (headOwner) headOwner->BeforeModify();
    head->Assign(next);
  }
  if (CLinkedObject* after = Of(next)) after->SetPrevious(previous_);
  SetNext(nullptr);
  SetPrevious(nullptr);
  if (notice == LinkNotice::kNotify) OnUnlinked();
}

void CLinkedObject::LinkBetween(CObjectList* list, CLinkedObject* previous, CLinkedObject* next, LinkNotice notice) {
  LinkWithHead(list ? &list->first_ : nullptr, list ? list->owner_ : nullptr, previous, next, notice);
}

void CLinkedObject::LinkBetweenRef(CPinnedObjRef* head, CLinkedObject* previous, CLinkedObject* next,
                                   LinkNotice notice) {
  LinkWithHead(head, nullptr, previous, next, notice);
}

void CLinkedObject::LinkAtFront(CObjectList& list) { list.InsertFirst(this, LinkNotice::kNotify); }

void CLinkedObject::AppendToList(CObjectList& list) { list.Append(this, LinkNotice::kNotify); }

void CLinkedObject::Unlink(CObjectList* list, LinkNotice notice) {
  UnlinkWithHead(list ? &list->first_ : nullptr, list ? list->owner_ : nullptr, notice);
}

void CLinkedObject::UnlinkFromRef(CPinnedObjRef* head, LinkNotice notice) { UnlinkWithHead(head, nullptr, notice); }

CObjectList::CObjectList(CPersistentObject* owner, const CObjectList& other)
    : owner_(owner), last_(other.last_), borrowedFirst_(true) {
  first_.SetStored(other.first_.Get());
}

CObjectList::~CObjectList() {
  last_ = nullptr;
  if (borrowedFirst_ || Busy() || ObjectGoesWithHandle(owner_))
    first_.Forget();
  else
    first_.Release();
}

bool CObjectList::Busy() const { return owner_ && owner_->HistoryState().Busy(); }

void CObjectList::OwnerHook() {
  if (owner_) owner_->BeforeModify();
}

// The comparison comes before the hook, so callers may pass an unchanged last without marking the
// owner as modified.
void CObjectList::SetLast(CObjectHandle* last) {
  if (last == last_) return;
  OwnerHook();
  last_ = last;
}

void CObjectList::TakeOver(CObjectList& other) {
  if (&other == this) return;
  // A borrowed first has no count behind it, so it is forgotten before the reference is
  // overwritten. The flag then moves along with the other list's reference, since that one may be
  // borrowed too.
  if (borrowedFirst_) first_.Forget();
  first_.TakeOver(other.first_);
  last_ = other.last_;
  borrowedFirst_ = other.borrowedFirst_;
  other.last_ = nullptr;
  other.borrowedFirst_ = false;
}

// The result holds a count of its own even when the other list only borrows its first. Both lists
// then name the same elements, as the chain is not copied.
void CObjectList::Assign(const CObjectList& other) {
  if (&other == this) return;
  OwnerHook();
  if (borrowedFirst_) first_.Forget();
  borrowedFirst_ = false;
  first_.Assign(other.first_.Get());
  last_ = other.last_;
}

// Counts distinct elements, so a chain that loops back on itself still gives a finite number.
size_t CObjectList::Count() const { return DistinctRunLength(first_.Get(), NextInList); }

CLinkedObject* CObjectList::GetAt(size_t index) const {
  // The count bounds the walk: with three elements, index 2 takes two steps and index 3 answers
  // null. Each call walks the chain, so a loop over indexes costs quadratic time.
  size_t n = Count();
  if (index >= n) return nullptr;
  CObjectHandle* at = first_.Get();
  for (size_t i = 0; i < index; ++i) at = NextInList(at);
  return CLinkedObject::Of(at);
}

void CObjectList::InsertFirst(CLinkedObject* element, LinkNotice notice) {
  element->LinkWithHead(&first_, owner_, nullptr, First(), notice);
  // Without a next the element is alone in the list, so it is the last as well as the first.
  if (!element->NextHandle()) SetLast(element->Handle());
}

void CObjectList::InsertBefore(CLinkedObject* element, CLinkedObject* before, LinkNotice notice) {
  if (!before) {
    InsertFirst(element, notice);
    return;
  }
  // The last never changes here, because the before element still follows the new one.
  element->LinkWithHead(&first_, owner_, before->Previous(), before, notice);
}

void CObjectList::Append(CLinkedObject* element, LinkNotice notice) {
  CLinkedObject* last = Last();
  if (!last && !first_.IsEmpty()) {
    // A head read without its last: the end is found by walking.
    size_t n = Count();
    CObjectHandle* at = first_.Get();
    // The walk takes n - 1 steps: with three elements, i runs over 1 and 2 and ends on the third.
    for (size_t i = 1; i < n; ++i) at = NextInList(at);
    last = CLinkedObject::Of(at);
  }
  element->LinkWithHead(&first_, owner_, last, nullptr, notice);
  SetLast(element->Handle());
}

void CObjectList::InsertAfter(CLinkedObject* element, CLinkedObject* after, LinkNotice notice) {
  if (!after) {
    Append(element, notice);
    return;
  }
  element->LinkWithHead(&first_, owner_, after, after->NextLinked(), notice);
  if (!element->NextHandle()) SetLast(element->Handle());
}

void CObjectList::Remove(CLinkedObject* element, LinkNotice notice) {
  CObjRef hold(element->Handle());
  // The last moves back while the element still knows its previous, since unlinking clears that
  // link. The hold keeps the element alive through both steps.
  if (last_ == element->Handle()) SetLast(element->PreviousHandle());
  element->UnlinkWithHead(&first_, owner_, notice);
}

void CObjectList::Clear() {
  OwnerHook();
  ReleaseFirst();
}

void CObjectList::TruncateBefore(CLinkedObject* element) {
  if (first_.Get() == element->Handle()) {
    Clear();
    return;
  }
  CLinkedObject* previous = element->Previous();
  // An element that is neither the first nor has a previous is not cut off from anything, and the
  // list stays as it is.
  if (!previous) return;
  SetLast(previous->Handle());
  // This must come before the predecessor lets go, because the element may be freed by that.
  element->SetPrevious(nullptr);
  // The run from the element goes with its last count here.
  previous->SetNext(nullptr);
}

CObjRef CObjectList::DetachRun(CLinkedObject* from, CLinkedObject* to) {
  // The counts on the run's ends come from links that are about to be cut, so both are held first.
  // Detaching B..C from A, B, C, D leaves A and D joined, and the answer holds B, whose next still
  // holds C.
  CObjRef run(from->Handle());
  CObjRef holdTo(to->Handle());
  CLinkedObject* previous = from->Previous();
  CObjectHandle* next = to->NextHandle();
  if (previous) {
    previous->SetNext(next);
  } else {
    OwnerHook();
    first_.Assign(next);
  }
  if (CLinkedObject* after = CLinkedObject::Of(next))
    after->SetPrevious(HandleOf(previous));
  else
    SetLast(HandleOf(previous));
  from->SetPrevious(nullptr);
  to->SetNext(nullptr);
  return run;
}

// Runs no owner hook, unlike Clear. The flag is reset because the now empty head borrows nothing.
void CObjectList::ReleaseFirst() {
  last_ = nullptr;
  if (borrowedFirst_)
    first_.Forget();
  else
    first_.Release();
  borrowedFirst_ = false;
}

void CObjectList::Forget() {
  first_.Forget();
  last_ = nullptr;
  borrowedFirst_ = false;
}

void CObjectList::SetEnds(CObjectHandle* first, CObjectHandle* last) {
  if (first == first_.Get() && last == last_) return;
  OwnerHook();
  // When only the last differs, the first keeps its reference and its borrowed state.
  if (first != first_.Get()) {
    if (borrowedFirst_) first_.Forget();
    borrowedFirst_ = false;
    first_.Assign(first);
  }
  last_ = last;
}

void CObjectList::LinkFirst(CLinkedObject* element) { InsertFirst(element, LinkNotice::kSilent); }

void CObjectList::UnlinkRef(CLinkedObject* element) { Remove(element, LinkNotice::kSilent); }

// For A, B, X, C, D where X was not read, the forward run stops at B and the backward run from D
// stops at C; B's next then becomes C and C's previous becomes B. If no tail is found, the list
// ends at B. If X is the first, the head itself takes the place of B's next.
bool CObjectList::LinkAroundUnreadElements(bool (*belongs)(CObjectHandle*)) {
  if (first_.IsEmpty() || borrowedFirst_) return false;
  auto unread = [belongs](CObjectHandle* handle) {
    return handle && (!handle->GetObject() || (belongs && !belongs(handle)));
  };
  auto nextOf = [](CObjectHandle* handle) {
    CLinkedObject* element = CLinkedObject::Of(handle);
    return element ? element->NextHandle() : nullptr;
  };
  auto previousOf = [](CObjectHandle* handle) {
    CLinkedObject* element = CLinkedObject::Of(handle);
    return element ? element->PreviousHandle() : nullptr;
  };
  // The run from the first ends at an element whose next holds no object.
  CLinkedObject* headLast = nullptr;
  if (!unread(first_.Get())) {
    headLast =
        CLinkedObject::Of(FindInRun(first_.Get(), nextOf, [&](CObjectHandle* at) { return unread(nextOf(at)); }));
    // No such element means that the run never meets an unread handle, so there is nothing to link
    // around.
    if (!headLast || headLast->borrowedLinks_) return false;
  }
  // The run back from the last ends at an element whose previous holds no
  // object: the unread record named that element as its next. One that the
  // run from the first reaches already is no tail.
  CObjectHandle* joined = Last() && !unread(last_)
                              ? FindInRun(last_, previousOf, [&](CObjectHandle* at) { return unread(previousOf(at)); })
                              : nullptr;
  if (joined && FindInRun(first_.Get(), nextOf, [&](CObjectHandle* at) { return at == joined; })) joined = nullptr;
  // The tail's first takes over the count its stored count kept for the
  // link of the unread record; the link to the unread handle goes. A link
  // to an object of another kind is only forgotten: the counts of a damaged
  // file can make its release free what the list still holds, and the count
  // it leaves is put right by the next recount.
  CPinnedObjRef& dropped = headLast ? headLast->next_ : first_;
  if (dropped.Get() && dropped.Get()->GetObject())
    dropped.Forget();
  else
    dropped.Release();
  // Stored without adding a count, as the tail's first brings the one it already has.
  dropped.SetStored(joined);
  if (CLinkedObject* tailFirst = CLinkedObject::Of(joined)) {
    tailFirst->previous_ = headLast ? headLast->Handle() : nullptr;
  } else {
    last_ = headLast ? headLast->Handle() : nullptr;
  }
  return true;
}

// For A, B, C whose C names B again, the distinct length is 3: the previous links become null, A
// and B, C's next is dropped and the last becomes C. Fields are written directly, so no hook runs.
bool CObjectList::CutLoopAndLinkBack(bool (*belongs)(CObjectHandle*)) {
  if (first_.IsEmpty() || borrowedFirst_) return false;
  const size_t length = DistinctRunLength(first_.Get(), NextInList);
  bool changed = false;
  CLinkedObject* previous = nullptr;
  CObjectHandle* at = first_.Get();
  for (size_t i = 0; i < length; ++i) {
    CLinkedObject* element = belongs && !belongs(at) ? nullptr : CLinkedObject::Of(at);
    // Previous links already put right stay so, and the answer reports them, but the rest of the
    // run and the last are left alone.
    if (!element || element->borrowedLinks_) return changed;
    if (element->previous_ != HandleOf(previous)) {
      element->previous_ = HandleOf(previous);
      changed = true;
    }
    previous = element;
    at = element->NextHandle();
  }
  if (!previous) return changed;
  // Past every distinct element a link names one of them again: the loop
  // closes there. The link is only forgotten, as one around an unread
  // element is: a damaged file's counts can make its release free what the
  // list still holds.
  if (at) {
    previous->next_.Forget();
    changed = true;
  }
  if (last_ != previous->Handle()) {
    last_ = previous->Handle();
    changed = true;
  }
  return changed;
}

void CObjectList::Write(CObjectStream& stream) const {
  stream.WriteRef(first_);
  // The reader takes the last reference only after a first that names
  // something; in the old forms a first without an object is written as
  // the null reference.
  const bool named = !first_.IsEmpty() &&
                     (stream.FormatVersion() >= kFirstCompactFormat || first_.Get()->GetObjectClassId() != kNoClassId);
  if (named || stream.FormatVersion() < kFirstUnblockedFormat) stream.WriteRef(last_);
}

bool CObjectList::Read(CObjectStream& stream) {
  // What the list held goes first, so a read that fails leaves it empty rather than half replaced.
  ReleaseFirst();
  CObjectHandle* first = nullptr;
  CObjectHandle* last = nullptr;
  if (!stream.ReadRef(first)) return false;
  if (first || stream.FormatVersion() < kFirstUnblockedFormat) {
    if (!stream.ReadRef(last)) return false;
  }
  first_.SetStored(first);
  // The old formats store a last even after an empty first; it is dropped so that both ends are
  // empty together.
  last_ = first ? last : nullptr;
  return true;
}

bool CObjectList::Skip(CObjectStream& stream) {
  bool named = false;
  if (!stream.SkipRef(named)) return false;
  // The condition has to match the one in Read, or the stream would be left at the wrong place for
  // the next field. The answer in named is no longer needed on this second call.
  if (named || stream.FormatVersion() < kFirstUnblockedFormat) return stream.SkipRef(named);
  return true;
}

size_t CObjectList::StoredSize(uint16_t format, const CStampTable* stamps) const {
  size_t size = CObjectHandle::RefStreamSize(first_.Get(), format, stamps);
  if (!first_.IsEmpty() || format < kFirstUnblockedFormat) size += CObjectHandle::RefStreamSize(last_, format, stamps);
  return size;
}

// Only the first is reported, since the last holds no count.
void CObjectList::CountReferences(CRecountWorkList& work) const { CountPinnedReference(first_, work); }

}  // namespace scx
