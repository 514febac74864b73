/*
 * Keeps equal formatting values shared: a value is looked up in the list for its piece class, and
 * a piece is made and linked there when no equal one turns up. Each list hangs from a pinned
 * holder object, so the pool stores holder references, not pieces. Attach has to come before new
 * pieces are made, because they are bound to document_, which only Attach sets. Reference counts
 * decide when Purge and ReleaseTabRackPiece may unlink a piece.
 */
#include "format/PiecePool.h"

#include <vector>

#include "core/object/ChainedObject.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "format/Piece.h"
#include "format/TabRack.h"

namespace scx {

CPiecePool::CPiecePool() {
  for (CPinnedObjRef& list : lists_) {
    CObjRef made;
    // The local reference takes over the creation count and gives it up at the end of the pass,
    // which leaves the pinned reference as the holder's only one.
    made.AttachPointer((new CRefHolder)->Handle());
    list.Assign(made.Handle());
  }
}

CPiecePool::~CPiecePool() {
  for (CPinnedObjRef& list : lists_) list.Release();
}

void CPiecePool::Attach(CObjectOwner* foundry) {
  document_ = foundry;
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
    // ReadRef stands before ok so that a failed list does not keep the later ones from being read.
    // Every list then has a holder even when the result is false.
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
  // The distinct length is measured first and caps the walk: for A, B, C with C leading back to B
  // it is 3, so the loop stops after C.
  size_t length = DistinctRunLength(at, NextPiece);
  for (; at && elements.size() < length; at = NextPiece(at)) elements.push_back(at);
  return elements;
}

}  // namespace

// ListPieces returns a vector of its own, so unlinking a piece does not disturb the loop. The
// index must be 0 to 19, since the array is indexed before ListPieces tests the range.
uint16_t CPiecePool::PurgeList(int index, PurgeScope scope) {
  CObjRef holderRef(lists_[static_cast<size_t>(index)].Get());
  uint16_t unlinked = 0;
  for (CPiece* piece : ListPieces(index)) {
    if (piece->Handle()->RefCount() != 1) continue;
    CListHolder::RemoveItem(holderRef, piece);
    unlinked = 1;
    if (scope == PurgeScope::kStep) break;
  }
  return unlinked;
}

uint16_t CPiecePool::Purge(PurgeScope scope) {
  if (scope == PurgeScope::kAll) purgeCursor_ = 0;
  uint16_t unlinked = 0;
  // The test comes after the step because a full purge starts at 0, the value that also ends it:
  // after list 19 the cursor wraps from 20 to 0. A kStep call leaves after one list.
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

uint16_t CPiecePool::ListClassId(int index) {
  // Layout pieces 185 to 195, then the text pieces; the tab-rack list
  // comes before the character border and amikake ones, its class after.
  static constexpr std::array<uint16_t, kListCount - kFirstTextList> kTextClasses{
      CAlignmentPiece::kClassId, CIndentPiece::kClassId,    CParaBorderPiece::kClassId,
      CSpacingPiece::kClassId,   CBreaksPiece::kClassId,    CNumberingPiece::kClassId,
      CTabRackPiece::kClassId,   CCharacterBorderPiece::kClassId, CAmikakePiece::kClassId};
  constexpr uint16_t kFirstLayoutPiece = 185;
  if (index < 0 || index >= kListCount) return 0;
  if (index < kFirstTextList) return static_cast<uint16_t>(kFirstLayoutPiece + index);
  // List 17 gives entry 6, CTabRackPiece. Raising kListCount without adding a class here would
  // give the new list 0, since missing entries are zero-filled.
  return kTextClasses[static_cast<size_t>(index - kFirstTextList)];
}

std::vector<CPiece*> CPiecePool::ListPieces(int index) const {
  std::vector<CPiece*> pieces;
  if (index < 0 || index >= kListCount) return pieces;
  CRefHolder* holder = HolderOf(lists_[static_cast<size_t>(index)]);
  if (!holder) return pieces;
  uint16_t classId = ListClassId(index);
  for (CObjectHandle* at : ListElements(*holder)) {
    CPersistentObject* object = at->GetObject();
    // The class test backs the static_cast here and the one in FindEqual; objects of other classes
    // stay linked but are passed over.
    if (object && object->GetClassId() == classId) pieces.push_back(static_cast<CPiece*>(object));
  }
  return pieces;
}

void CPiecePool::AddToList(int index, const CObjRef& piece) {
  CLinkedObject* element = CLinkedObject::Of(piece.Handle());
  CObjectHandle* holder = lists_[static_cast<size_t>(index)].Get();
  if (element && holder) CListHolder::AddItem(CObjRef(holder), element);
}

void CPiecePool::Enlist(int index, const CObjRef& piece) {
  piece.Handle()->SetOwner(document_);
  AddToList(index, piece);
}

// The handle is used untested, so callers rule out an empty reference first.
bool CPiecePool::IsOwnPiece(const CObjRef& piece) const {
  CPersistentObject* object = piece.Handle()->GetObject();
  return object && object->GetPiecePool() == this;
}

namespace {

// One more holder of a piece's rack.
void TakeRackUse(CObjectHandle* rack) {
  if (!rack) return;
  rack->AddObjectRef();
  rack->AddRef();
}

}  // namespace

CObjRef CPiecePool::FindOrCreateTabRackPiece(const CTabRackOverride& value) {
  if (!CTabRackPiece::SetsField(value)) return CObjRef();
  CObjRef found = FindEqual<CTabRackPiece>(value);
  if (CTabRackPiece* piece = CTabRackPiece::Of(found.Handle())) {
    TakeRackUse(piece->GetValue().RackHandle());
    return found;
  }
  CTabRackOverride own(value);
  own.RehomeTabRackLocked(document_);
  CObjRef made = CTabRackPiece::Create(own);
  if (made) Enlist(CTabRackPiece::kList, made);
  return made;
}

CObjRef CPiecePool::RehomeTabRackPiece(const CObjRef& piece, CObjectOwner* document) {
  if (!piece) return piece;
  CTabRackPiece* held = CTabRackPiece::Of(piece.Handle());
  if (!held) return CObjRef();
  CObjectHandle* rack = held->GetValue().RackHandle();
  if (IsOwnPiece(piece) && rack && rack->Owner() == document) {
    TakeRackUse(rack);
    return piece;
  }
  CTabRackOverride moved(held->GetValue());
  moved.RehomeTabRackLocked(document);
  return FindOrCreateTabRackPiece(moved);
}

void CPiecePool::ReleaseTabRackPiece(const CObjRef& piece) {
  CTabRackPiece* held = CTabRackPiece::Of(piece.Handle());
  if (!held) return;
  uint32_t count = piece.Handle()->RefCount();
  CObjectHandle* rack = held->GetValue().RackHandle();
  // The count includes the list's reference and the caller's.
  if (rack && count > 2) {
    rack->ReleaseObjectRef();
    rack->ReleaseRef();
  }
  // At 3 the list, the caller and one other hold the piece, so only a rack use goes back; at 2 the
  // caller is the last user and the piece is unlinked. The caller must still hold its reference
  // here, or these numbers are off by one.
  if (count == 2) CListHolder::RemoveItem(CObjRef(lists_[CTabRackPiece::kList].Get()), held);
}

}  // namespace scx
