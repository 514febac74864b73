#include "format/PiecePool.h"

#include "core/object/ChainedObject.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"

namespace scx {

CPiecePool::CPiecePool() {
  for (CPinnedObjRef& list : lists_) {
    CObjRef made;
    made.AttachPointer((new CRefHolder)->Handle());
    list.Assign(made.Handle());
  }
}

CPiecePool::~CPiecePool() {
  for (CPinnedObjRef& list : lists_) list.Release();
}

void CPiecePool::Attach(CObjectOwner* foundry) {
  for (CPinnedObjRef& list : lists_) {
    if (CObjectHandle* handle = list.Get()) handle->SetOwner(foundry);
  }
}

void CPiecePool::Clear() {
  for (CPinnedObjRef& list : lists_) list.Forget();
}

void CPiecePool::UnpinAll() {
  for (CPinnedObjRef& list : lists_) {
    ReleasePinnedCopy(list.Get());
    list.Forget();
  }
}

void CPiecePool::Purge(PurgeScope scope) {
  if (scope == PurgeScope::kAll) {
    for (CPinnedObjRef& list : lists_) {
      if (list.Get()) CListHolder::ReleaseItems(CObjRef(list.Get()));
    }
    purgeCursor_ = 0;
    return;
  }
  if (CObjectHandle* list = lists_[purgeCursor_].Get()) CListHolder::ReleaseItems(CObjRef(list));
  purgeCursor_ = static_cast<uint16_t>((purgeCursor_ + 1) % kListCount);
}

void CPiecePool::CountReferences(CRecountWorkList& work) const {
  for (const CPinnedObjRef& list : lists_) CountPinnedReference(list, work);
}

}  // namespace scx
