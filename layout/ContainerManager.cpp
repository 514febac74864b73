/*
 * Keeps objects in a linked list inside a holder object, walks that list and appends new endnotes
 * to it. The holder is looked up afresh on each use, and a missing one reads as an empty list.
 */
#include "layout/ContainerManager.h"

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "layout/Footnote.h"

namespace scx {

CContainerManager::CContainerManager() { CListHolder::CreateInto(holder_); }

CObjectHandle* CContainerManager::First() const {
  auto* holder = holder_.Get() ? dynamic_cast<CListHolder*>(holder_.Get()->GetObject()) : nullptr;
  return holder ? holder->List().FirstHandle() : nullptr;
}

CObjRef CContainerManager::Next(const CObjRef& current) const {
  // An empty reference starts the walk, so passing on the empty result from the end begins again
  // at the first item.
  if (current.IsEmpty()) return CObjRef(First());
  CLinkedObject* at = CLinkedObject::Of(current.Handle());
  return CObjRef(at ? at->NextHandle() : nullptr);
}

void CContainerManager::ReleaseItems() {
  if (holder_.Get()) CListHolder::ReleaseItems(CObjRef(holder_.Get()));
}

CObjRef CEndnoteManager::CreateNote(CObjectOwner* foundry, uint16_t kind, CObjectHandle* story) {
  CObjRef note = CFootnote::Create(foundry, kind, story);
  CFootnote* made = CFootnote::Of(note.Handle());
  auto* holder = Holder().Get() ? dynamic_cast<CListHolder*>(Holder().Get()->GetObject()) : nullptr;
  // Without a list holder the note is still returned, but stands in no list.
  if (made && holder) holder->List().Append(made);
  return note;
}

}  // namespace scx
