/*
 * Holds object references in one of two forms: a single inline pointer, or a list of CHold
 * elements with one reference each. Add changes to the list at the second reference, and Remove
 * changes back when one element is left. Lookups use the list whenever there is one. Add and
 * Remove call OwnerHook before they change the inline pointer, so the owner hears of it first.
 */
#include "core/object/RefSet.h"

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"

namespace scx {

namespace {

CHold* HoldOf(CObjectHandle* handle) { return handle ? dynamic_cast<CHold*>(handle->GetObject()) : nullptr; }

// Each 'Hold' of the list once, even when its links loop.
template <typename Visit>
CHold* EachHold(const CObjectList& list, Visit&& visit) {
  size_t n = list.Count();
  CObjectHandle* at = list.FirstHandle();
  for (size_t i = 0; i < n && at; ++i) {
    CHold* hold = HoldOf(at);
    // An element of another class ends the walk, since its next link cannot be read as a hold's.
    if (!hold) return nullptr;
    if (visit(hold)) return hold;
    at = hold->NextHandle();
  }
  return nullptr;
}

}  // namespace

CRefSet::CRefSet(CPersistentObject* owner, const CRefSet& other) : owner_(owner), single_(other.single_) {
  if (!other.list_) return;
  list_ = std::make_unique<CObjectList>(owner_);
  EachHold(*other.list_, [&](CHold* hold) {
    // The copy gets holds of its own around the same references.
    CObjRef copy = NewHold(hold->Held());
    list_->Append(static_cast<CHold*>(copy.Handle()->GetObject()), LinkNotice::kSilent);
    return false;
  });
}

CRefSet::~CRefSet() = default;

void CRefSet::OwnerHook() {
  if (owner_) owner_->BeforeModify();
}

CObjRef CRefSet::NewHold(CObjectHandle* ref) {
  CObjRef hold = CHold::Create(ref);
  // The 'Hold' belongs to the owner's foundry, which writes it.
  if (CObjectHandle* ownerHandle = owner_ ? owner_->Handle() : nullptr) {
    if (ownerHandle->Owner()) hold.Handle()->SetOwner(ownerHandle->Owner());
  }
  return hold;
}

CHold* CRefSet::FindHold(CObjectHandle* ref) const {
  if (!list_) return nullptr;
  CObjectHandle* found = FindInRun(
      list_->FirstHandle(),
      [](CObjectHandle* h) {
        CHold* hold = HoldOf(h);
        return hold ? hold->NextHandle() : nullptr;
      },
      [&](CObjectHandle* h) {
        CHold* hold = HoldOf(h);
        return hold && hold->Held() == ref;
      });
  return HoldOf(found);
}

// Add(A) on an empty set stores A inline; Add(B) then builds the list A, B and clears the pointer.
// Duplicates are not looked for: the same reference added twice gives two elements.
void CRefSet::Add(CObjectHandle* ref) {
  if (!single_ && !list_) {
    OwnerHook();
    single_ = ref;
    return;
  }
  if (!list_) list_ = std::make_unique<CObjectList>(owner_);
  CObjRef added = NewHold(ref);
  // The inline reference goes onto the list before the new one, which keeps the order of adding.
  if (single_ && list_->IsEmpty()) {
    CObjRef moved = NewHold(single_);
    list_->Append(static_cast<CHold*>(moved.Handle()->GetObject()));
    OwnerHook();
    single_ = nullptr;
  }
  auto* hold = static_cast<CHold*>(added.Handle()->GetObject());
  if (list_->IsEmpty())
    list_->InsertFirst(hold);
  else
    list_->Append(hold);
}

void CRefSet::Remove(CObjectHandle* ref) {
  if (!list_) {
    // The test of ref keeps a null argument from matching an empty set and calling the hook for
    // nothing.
    if (single_ == ref && ref) {
      OwnerHook();
      single_ = nullptr;
    }
    return;
  }
  CHold* hold = FindHold(ref);
  // Held by something besides the list: the set keeps it.
  if (!hold || hold->Handle()->RefCount() != 1) return;
  list_->Remove(hold);
  CHold* last = HoldOf(list_->FirstHandle());
  if (!last || last->NextHandle()) return;
  OwnerHook();
  // The reference is read out before its hold leaves the list, as the removal may destroy the
  // hold.
  single_ = last->Held();
  list_->Remove(last);
  list_.reset();
}

CObjectHandle* CRefSet::Next(CObjectHandle* ref) const {
  if (!list_) return ref ? nullptr : single_;
  if (!ref) {
    CHold* first = HoldOf(list_->FirstHandle());
    return first ? first->Held() : nullptr;
  }
  // A reference that is not in the list answers null, just like the last one, so a caller that
  // removes while walking must fetch the next reference first.
  CHold* hold = FindHold(ref);
  CHold* next = hold ? HoldOf(hold->NextHandle()) : nullptr;
  return next ? next->Held() : nullptr;
}

size_t CRefSet::Count() const {
  if (list_) return list_->Count();
  return single_ ? 1 : 0;
}

bool CRefSet::Contains(CObjectHandle* ref) const {
  if (!ref) return false;
  return list_ ? FindHold(ref) != nullptr : single_ == ref;
}

void CRefSet::Write(CObjectStream& stream) const {
  // Both parts are written in either form, so Read needs no marker to tell them apart.
  stream.WriteRef(single_);
  if (list_) {
    list_->Write(stream);
  } else {
    CObjectList empty(nullptr);
    empty.Write(stream);
  }
  stream.WriteEndOfBlocks();
}

bool CRefSet::Read(CObjectStream& stream) {
  list_.reset();
  single_ = nullptr;
  bool ok = stream.ReadRef(single_);
  auto list = std::make_unique<CObjectList>(owner_);
  ok = ok && list->Read(stream);
  // An empty list is dropped, which keeps a non-null list_ meaning at least one element. Elements
  // read before a failure are kept.
  if (!list->IsEmpty()) list_ = std::move(list);
  return ok && stream.SkipExtensionBlocks();
}

size_t CRefSet::StreamSize() const {
  size_t listSize = list_ ? list_->StoredSize(10, nullptr) : CObjectList(nullptr).StoredSize(10, nullptr);
  // Must match what Write puts out; the 2 is the closing u16.
  return CObjectHandle::RefStreamSize(single_, 10, nullptr) + listSize + 2;
}

void CRefSet::CountReferences(CRecountWorkList& work) const {
  if (list_) list_->CountReferences(work);
}

}  // namespace scx
