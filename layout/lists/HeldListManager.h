// The managers of a foundry's notes and sections: each keeps its elements in
// creation order in the list of a holder that the foundry binds. They stand
// in for the container manager, which files elements by their containers,
// until notes and sections are anchored; a class of their own, so that the
// two never share a symbol.
#ifndef SCX_LAYOUT_HELDLISTMANAGER_H
#define SCX_LAYOUT_HELDLISTMANAGER_H

#include <cstdint>

#include "core/object/ObjRef.h"

namespace scx {

class CLinkedObject;
class CObjectHandle;
class CObjectOwner;
class CRecountWorkList;

class CHeldListManager {
 public:
  CHeldListManager();
  CHeldListManager(const CHeldListManager&) = delete;
  CHeldListManager& operator=(const CHeldListManager&) = delete;
  CPinnedObjRef& Holder() { return holder_; }
  // The first element of the holder's list, or none.
  CObjectHandle* First() const;
  // The element after the given one, the first for none.
  CObjRef Next(const CObjRef& current) const;
  void ReleaseItems();
  // Files the element at the end of the list (the order by anchors comes
  // with the container lists).
  void Insert(CLinkedObject& element);

 private:
  CPinnedObjRef holder_;
};

class CEndnoteManager : public CHeldListManager {
 public:
  // A note of the kind (0x80 an endnote) with the story, owned by the
  // foundry and kept at the end of this manager's list; none when it
  // cannot be made.
  CObjRef CreateNote(CObjectOwner* foundry, uint16_t kind, CObjectHandle* story);
};

}  // namespace scx

#endif
