/*
 * Holds persistent objects in singly linked chains and takes such chains apart one element at a
 * time. CObjectChain edits a chain from its head and tells the owner before the head changes;
 * SetNext does the same for an element whose link changes. Links that are not this object's to
 * give back are forgotten, the others released. Chains may come from a file and loop, so the walks
 * are bounded by DistinctRunLength or by clearing links as they go.
 */
#include "core/object/ChainedObject.h"

#include "core/object/ClassRegistry.h"
#include "core/object/LinkedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "core/object/ReferenceRecount.h"

namespace scx {

void CountPinnedReference(const CPinnedObjRef& ref, CRecountWorkList& work) {
  if (ref.IsEmpty()) return;
  CObjRef view;
  // CountReference takes a CObjRef, so the handle is lent to a temporary one and taken out again
  // before that is destroyed.
  view.SetBorrowed(ref.Get());
  CPersistentObject::CountReference(view, work);
  view.Clear();
}

CChainedObject::CChainedObject(CObjectStream& stream, CObjectHandle& handle)
    : CAnchorableObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  CObjectHandle* next = nullptr;
  stream.ReadRef(next);
  next_.SetStored(next);
  // Older formats carry extension blocks after the link, which must be read past.
  if (stream.FormatVersion() < kFirstUnblockedFormat) stream.SkipExtensionBlocks();
}

// The copy names the same next handle as the original but marks the link borrowed, so destroying
// the copy neither cuts the chain nor releases the link.
CChainedObject::CChainedObject(VersionCopyTag tag, CChainedObject& original, uint32_t entryNumber)
    : CAnchorableObject(tag, original, entryNumber), borrowedLinks_(true) {
  next_.SetStored(original.next_.Get());
}

CChainedObject::~CChainedObject() { DestroyLinks(); }

void CChainedObject::DestroyLinks() {
  if (borrowedLinks_ || HistoryBusy() || GoesWithHandle()) {
    next_.Forget();
    return;
  }
  if (CObjectHandle* next = next_.Get()) {
    if (next == Handle()) {
      // A chain read from a file that names the object itself.
      next_.Forget();
      return;
    }
    // The rest is cut before this object's own link is released, so destruction does not nest once
    // per element. With A, B, C and A dying, B's link to C is detached first, C goes if nothing
    // else holds it, and then B is released with its link already clear.
    CutChainFrom(next, this);
    next_.Release();
  }
}

void CChainedObject::DropNext() {
  if (borrowedLinks_)
    next_.Forget();
  else
    next_.Release();
}

void CChainedObject::CutChainFrom(CObjectHandle* from, const CPersistentObject* dying) {
  CObjectHandle* dyingHandle = dying ? dying->Handle() : nullptr;
  CObjRef current(from);
  // Every step clears a link, so a chain that comes back on itself ends
  // where its links were already cleared.
  while (CChainedObject* element = LoadedOf(current.Handle())) {
    // A version copy's links are not its own to clear, so the walk stops here.
    if (element->borrowedLinks_) break;
    // The back link goes too, because the element before may be destroyed as the walk moves on.
    if (auto* linked = dynamic_cast<CLinkedObject*>(element)) linked->previous_ = nullptr;
    CObjectHandle* next = element->next_.Get();
    if (!next) break;
    if (next == dyingHandle) {
      // This link leads back to the object whose destructor is running, so it is forgotten, not
      // released, and the walk ends before reaching that object.
      element->next_.Forget();
      break;
    }
    // Keeps hold of the next element until current refers to it.
    CPinnedObjRef detached;
    detached.TakeOver(element->next_);
    // The element before goes when nothing else holds it; its next link is
    // already clear, so its destruction stops there.
    current = CObjRef(next);
  }
}

void CutChain(const CObjRef& from) { CChainedObject::CutChainFrom(from.Handle(), nullptr); }

uint16_t CChainedObject::Write(CObjectStream& stream, WriteForm) {
  CAnchorableObject::Write(stream, WriteForm::kFields);
  stream.WriteRef(next_);
  return kStreamOk;
}

void CChainedObject::CountReferences(CRecountWorkList& work) {
  CAnchorableObject::CountReferences(work);
  CountPinnedReference(next_, work);
}

void CChainedObject::OnLinked() {}
void CChainedObject::OnUnlinked() {}

CChainedObject* CChainedObject::Next() const { return Of(next_.Get()); }

void CChainedObject::SetNext(CObjectHandle* next) {
  // Setting the same link again returns before BeforeModify, so it does not count as a
  // modification.
  if (next == next_.Get()) return;
  BeforeModify();
  next_.Assign(next);
}

size_t CChainedObject::StoredSize(uint16_t format, const CStampTable* stamps) const {
  return CObjectHandle::RefStreamSize(next_.Get(), format, stamps);
}

size_t CChainedObject::OldStoredSize() const { return CObjectHandle::RefStreamSize(next_.Get(), 10, nullptr); }

bool CChainedObject::HistoryBusy() const { return HistoryState().Busy(); }

bool CChainedObject::GoesWithHandle() const { return ObjectGoesWithHandle(this); }

// True only while kDestroying is set and kReleasedByManager is not; DestroyLinks and
// CObjectChain::Release then forget their links.
bool ObjectGoesWithHandle(const CPersistentObject* object) {
  CObjectHandle* handle = object ? object->Handle() : nullptr;
  // A manager deleting its handles releases their objects while every one
  // stands.
  return handle && handle->HasFlag(CObjectHandle::kDestroying) && !handle->HasFlag(CObjectHandle::kReleasedByManager);
}

CChainedObject* CChainedObject::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CChainedObject*>(handle->GetObject()) : nullptr;
}

CChainedObject* CChainedObject::LoadedOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<CChainedObject*>(handle->Current()) : nullptr;
}

namespace {

CObjectHandle* NextInChain(CObjectHandle* handle) {
  CChainedObject* element = CChainedObject::Of(handle);
  return element ? element->NextHandle() : nullptr;
}

}  // namespace

void CObjectChain::OwnerHook() {
  if (owner_) owner_->BeforeModify();
}

void CObjectChain::PushFront(CChainedObject* element) {
  CObjRef hold(element->Handle());
  // The element takes the old head as its next before the head moves, so the old head stays
  // referenced throughout. Pushing X on A, B links X to A, and only then makes X first.
  if (element->NextHandle() != first_.Get()) element->SetNext(first_.Get());
  OwnerHook();
  first_.Assign(element->Handle());
  element->OnLinked();
}

void CObjectChain::InsertAfter(CChainedObject* element, CChainedObject* after) {
  if (!after) {
    PushFront(element);
    return;
  }
  CObjRef hold(element->Handle());
  // For A, C with B inserted after A, B is linked to C before A lets go of C.
  element->SetNext(after->NextHandle());
  after->SetNext(element->Handle());
  element->OnLinked();
}

void CObjectChain::Remove(CChainedObject* element) {
  CObjectHandle* handle = element->Handle();
  // Without this the element could be destroyed when the link to it is replaced, before its own
  // link is cleared and OnUnlinked runs.
  CObjRef hold(handle);
  if (first_.Get() == handle) {
    OwnerHook();
    first_.Assign(element->NextHandle());
  } else {
    CObjectHandle* at = first_.Get();
    // Bounds the search, which in a looping chain might otherwise never end.
    size_t n = DistinctRunLength(at, NextInChain);
    CChainedObject* previous = nullptr;
    for (size_t i = 0; i < n && at; ++i, at = NextInChain(at)) {
      CChainedObject* candidate = CChainedObject::Of(at);
      if (candidate && candidate->NextHandle() == handle) {
        previous = candidate;
        break;
      }
    }
    // An element that is not in the chain keeps its link and hears nothing.
    if (!previous) return;
    previous->SetNext(element->NextHandle());
  }
  element->SetNext(nullptr);
  element->OnUnlinked();
}

size_t CObjectChain::Count() const { return DistinctRunLength(first_.Get(), NextInChain); }

CObjectHandle* CObjectChain::GetLast() const {
  size_t n = Count();
  CObjectHandle* at = first_.Get();
  // A chain of three takes two steps; an empty one takes none and answers null.
  for (size_t i = 1; i < n; ++i) at = NextInChain(at);
  return at;
}

void CObjectChain::Release() {
  // The rule of DestroyLinks applied to the owner; a chain without an owner is released.
  if (owner_ && (owner_->HistoryState().Busy() || ObjectGoesWithHandle(owner_)))
    first_.Forget();
  else
    first_.Release();
}

}  // namespace scx
