// A document's pool of shared pieces: twenty lists, each the list of a
// holder bound to the foundry, and the cursor of the next purge.
#ifndef SCX_FORMAT_PIECEPOOL_H
#define SCX_FORMAT_PIECEPOOL_H

#include <array>
#include <cstdint>

#include "core/object/ObjRef.h"

namespace scx {

class CObjectOwner;
class CObjectStream;
class CRecountWorkList;

class CPiecePool {
 public:
  static constexpr int kListCount = 20;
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
  const CPinnedObjRef& List(int index) const { return lists_[static_cast<size_t>(index)]; }
  uint16_t PurgeCursor() const { return purgeCursor_; }

 private:
  std::array<CPinnedObjRef, kListCount> lists_;
  uint16_t purgeCursor_ = 0;
};

}  // namespace scx

#endif
