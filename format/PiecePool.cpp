#include "format/PiecePool.h"

#include <vector>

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
    EnsurePinnedOf<CRefHolder>(list, foundry);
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

CRefHolder* HolderOf(const CPinnedObjRef& list) {
  CObjectHandle* handle = list.Get();
  return handle ? dynamic_cast<CRefHolder*>(handle->GetObject()) : nullptr;
}

CObjectHandle* NextPiece(CObjectHandle* handle) {
  CLinkedObject* piece = CLinkedObject::Of(handle);
  return piece ? piece->NextHandle() : nullptr;
}

// The list's elements from its first on, each once: a list read from a
// file may come back on itself.
std::vector<CObjectHandle*> ListElements(const CRefHolder& holder) {
  std::vector<CObjectHandle*> elements;
  CObjectHandle* at = holder.Held();
  size_t length = DistinctRunLength(at, NextPiece);
  for (; at && elements.size() < length; at = NextPiece(at)) elements.push_back(at);
  return elements;
}

}  // namespace

uint16_t CPiecePool::PurgeList(int index, PurgeScope scope) {
  CRefHolder* holder = HolderOf(lists_[static_cast<size_t>(index)]);
  if (!holder) return 0;
  uint16_t unlinked = 0;
  CObjRef holderRef(lists_[static_cast<size_t>(index)].Get());
  for (CObjectHandle* at : ListElements(*holder)) {
    CLinkedObject* piece = CLinkedObject::Of(at);
    if (!piece || at->RefCount() != 1) continue;
    CListHolder::RemoveItem(holderRef, piece);
    unlinked = 1;
    if (scope == PurgeScope::kStep) break;
  }
  return unlinked;
}

uint16_t CPiecePool::Purge(PurgeScope scope) {
  if (scope == PurgeScope::kAll) purgeCursor_ = 0;
  uint16_t unlinked = 0;
  do {
    unlinked = PurgeList(purgeCursor_, scope);
    purgeCursor_ = static_cast<uint16_t>((purgeCursor_ + 1) % kListCount);
  } while (scope == PurgeScope::kAll && purgeCursor_ != 0);
  return unlinked ? 0 : 1;
}

void CPiecePool::ReleaseLists() {
  for (CPinnedObjRef& list : lists_) {
    if (CObjectHandle* handle = list.Get()) CListHolder::ReleaseItems(CObjRef(handle));
  }
}

void CPiecePool::CountReferences(CRecountWorkList& work) const {
  for (const CPinnedObjRef& list : lists_) CountPinnedReference(list, work);
}

}  // namespace scx
