// A document's pool of shared pieces: twenty lists, each the list of a
// holder bound to the foundry, and the cursor of the next purge.
#ifndef SCX_FORMAT_PIECEPOOL_H
#define SCX_FORMAT_PIECEPOOL_H

#include <array>
#include <cstdint>
#include <vector>

#include "core/object/ObjRef.h"
#include "core/object/ObjectHandle.h"

namespace scx {

class CBorderSides;
class CFill;
class CJoinStuff;
class CLayoutGeometry;
class CLayoutMargins;
class CLayoutRelation;
class CLayoutScale;
class CNumericFormat;
class CObjectOwner;
class CObjectStream;
class CPairArray;
class CShadowValue;
class CPiece;
class CRecountWorkList;
class CTabRackOverride;

class CPiecePool {
 public:
  static constexpr int kListCount = 20;
  // Lists 0 to 10 hold layout pieces; text values that set nothing get no
  // piece.
  static constexpr int kFirstTextList = 11;
  enum class PurgeScope : uint8_t { kStep, kAll };

  // Twenty new list holders, purge cursor 0.
  CPiecePool();
  CPiecePool(const CPiecePool&) = delete;
  CPiecePool& operator=(const CPiecePool&) = delete;
  // Unpins and counts down the list holders.
  ~CPiecePool();

  // Binds every list holder to the foundry.
  void Attach(CObjectOwner* foundry);
  // Forgets the list references without counting them down (the object
  // store is being torn down).
  void Clear();
  // Unpins and counts down the list references, leaving the words as they
  // are (an unloaded document); the destructor then does nothing more.
  void UnpinAll();
  // The twenty list-holder references in list order, then u16 0.
  void Write(CObjectStream& stream) const;
  // Each list reference emptied and read in the same order; a list that
  // reads as none or names no reference holder gets a new empty holder
  // bound to the foundry.
  bool Read(CObjectStream& stream, CObjectOwner* foundry);
  // Unlinks the pieces of the list that only the list holds: the first
  // one, or all of them. 1 when a piece was unlinked, else 0.
  uint16_t PurgeList(int index, PurgeScope scope);
  // Purges the list at the cursor and moves the cursor on (every list
  // once, from list 0, for kAll). 1 when the list purged unlinked nothing.
  uint16_t Purge(PurgeScope scope);
  // Drops every list's pieces whoever else holds them (the foundry is
  // being cleared).
  void ReleaseLists();
  void CountReferences(CRecountWorkList& work) const;

  // The class of the pieces the list keeps.
  static uint16_t ListClassId(int index);
  // The pieces of the list's class from its first on, each once: a list
  // read from a file may loop or hold an object of another class.
  std::vector<CPiece*> ListPieces(int index) const;
  // Links the piece at the front of the list.
  void AddToList(int index, const CObjRef& piece);

  // The first piece of P's list whose value equals the value, else none.
  template <class P>
  CObjRef FindEqual(const typename P::Value& value) const {
    for (CPiece* piece : ListPieces(P::kList))
      if (P* typed = static_cast<P*>(piece); typed->EqualsValue(value)) return CObjRef(typed->Handle());
    return CObjRef();
  }
  // The pool's piece of an equal value, made and listed when there is
  // none; none for a text value that sets nothing or when memory runs out.
  template <class P>
  CObjRef FindOrCreatePiece(const typename P::Value& value) {
    if constexpr (P::kList >= kFirstTextList) {
      if (!P::SetsField(value)) return CObjRef();
    }
    CObjRef found = FindEqual<P>(value);
    if (found) return found;
    CObjRef made = P::Create(value);
    if (made) Enlist(P::kList, made);
    return made;
  }
  // The piece itself when it is none or already this pool's, else this
  // pool's piece of its value; none for a reference to another class.
  template <class P>
  CObjRef RehomePiece(const CObjRef& piece) {
    if (!piece || IsOwnPiece(piece)) return piece;
    P* other = P::Of(piece.Handle());
    return other ? FindOrCreatePiece<P>(other->GetValue()) : CObjRef();
  }

  // The layout pieces of lists 0 to 10 (defined with the piece classes).
  CObjRef FindOrCreateLayoutGeometryPiece(const CLayoutGeometry& value);
  CObjRef FindOrCreateLayoutScalePiece(const CLayoutScale& value);
  CObjRef FindOrCreateLayoutMarginsPiece(const CLayoutMargins& value);
  CObjRef FindOrCreateLayoutColumnsPiece(const CPairArray& value);
  CObjRef FindOrCreateLayoutBorderPiece(const CBorderSides& value);
  CObjRef FindOrCreateLayoutGutterPiece(const CBorderSides& value);
  CObjRef FindOrCreateLayoutBackgroundPiece(const CFill& value);
  CObjRef FindOrCreateLayoutJoinPiece(const CJoinStuff& value);
  CObjRef FindOrCreateLayoutShadowPiece(const CShadowValue& value);
  CObjRef FindOrCreateLayoutNumericsPiece(const CNumericFormat& value);
  CObjRef FindOrCreateLayoutRelationPiece(const CLayoutRelation& value);
  CObjRef RehomeLayoutGeometryPiece(const CObjRef& piece);
  CObjRef RehomeLayoutScalePiece(const CObjRef& piece);
  CObjRef RehomeLayoutMarginsPiece(const CObjRef& piece);
  CObjRef RehomeLayoutColumnsPiece(const CObjRef& piece);
  CObjRef RehomeLayoutBorderPiece(const CObjRef& piece);
  CObjRef RehomeLayoutGutterPiece(const CObjRef& piece);
  CObjRef RehomeLayoutBackgroundPiece(const CObjRef& piece);
  CObjRef RehomeLayoutJoinPiece(const CObjRef& piece);
  CObjRef RehomeLayoutShadowPiece(const CObjRef& piece);
  CObjRef RehomeLayoutNumericsPiece(const CObjRef& piece);
  CObjRef RehomeLayoutRelationPiece(const CObjRef& piece);

  // Tab-rack pieces: a new piece holds its own copy of the rack, made in
  // the pool's document; every holder beyond the first takes one use of
  // the rack, which it gives back through ReleaseTabRackPiece.
  CObjRef FindOrCreateTabRackPiece(const CTabRackOverride& value);
  // The same piece, one more use taken on its rack, when it is this pool's
  // and its rack the document's; else the piece of its value with the rack
  // copied into the document.
  CObjRef RehomeTabRackPiece(const CObjRef& piece, CObjectOwner* document);
  // Before a holder drops its reference: gives back its use of the rack
  // while others hold the piece, or unlinks a piece that only the list and
  // the caller hold.
  void ReleaseTabRackPiece(const CObjRef& piece);
  const CPinnedObjRef& List(int index) const { return lists_[static_cast<size_t>(index)]; }
  uint16_t PurgeCursor() const { return purgeCursor_; }

 private:
  // Binds a new piece to the pool's document and lists it.
  void Enlist(int index, const CObjRef& piece);
  bool IsOwnPiece(const CObjRef& piece) const;

  CObjectOwner* document_ = nullptr;
  std::array<CPinnedObjRef, kListCount> lists_;
  uint16_t purgeCursor_ = 0;
};

}  // namespace scx

#endif
