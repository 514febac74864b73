#include "format/PiecePool.h"

#include "core/object/ChainedObject.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"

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

void CPiecePool::Write(CObjectStream& stream) const {
  for (const CPinnedObjRef& list : lists_) stream.WriteRef(list);
  stream.WriteEndOfBlocks();
}

bool CPiecePool::Read(CObjectStream& stream, CObjectOwner* foundry) {
  bool ok = true;
  for (CPinnedObjRef& list : lists_) {
    list.Release();
    ok = stream.ReadRef(list) && ok;
    if (!list.Get()) {
      CreatePinnedInto<CRefHolder>(list);
      if (list.Get()) list.Get()->SetOwner(foundry);
    }
  }
  return stream.SkipExtensionBlocks() && ok;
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

namespace {

bool ReleaseListItems(const CPinnedObjRef& list) {
  CObjectHandle* handle = list.Get();
  auto* holder = handle ? dynamic_cast<CRefHolder*>(handle->GetObject()) : nullptr;
  bool held = holder && holder->Held();
  if (handle) CListHolder::ReleaseItems(CObjRef(handle));
  return held;
}

}  // namespace

bool CPiecePool::Purge(PurgeScope scope) {
  if (scope == PurgeScope::kAll) {
    bool removed = false;
    for (CPinnedObjRef& list : lists_) removed = ReleaseListItems(list) || removed;
    purgeCursor_ = 0;
    return removed;
  }
  bool removed = ReleaseListItems(lists_[purgeCursor_]);
  purgeCursor_ = static_cast<uint16_t>((purgeCursor_ + 1) % kListCount);
  return removed;
}

void CPiecePool::CountReferences(CRecountWorkList& work) const {
  for (const CPinnedObjRef& list : lists_) CountPinnedReference(list, work);
}

}  // namespace scx
