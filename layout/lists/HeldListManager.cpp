#include "layout/lists/HeldListManager.h"

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "layout/notes/Footnote.h"

namespace scx {

CHeldListManager::CHeldListManager() { CListHolder::CreateInto(holder_); }

CObjectHandle* CHeldListManager::First() const {
  auto* holder = holder_.Get() ? dynamic_cast<CListHolder*>(holder_.Get()->GetObject()) : nullptr;
  return holder ? holder->List().FirstHandle() : nullptr;
}

CObjRef CHeldListManager::Next(const CObjRef& current) const {
  if (current.IsEmpty()) return CObjRef(First());
  CLinkedObject* at = CLinkedObject::Of(current.Handle());
  return CObjRef(at ? at->NextHandle() : nullptr);
}

void CHeldListManager::ReleaseItems() {
  if (holder_.Get()) CListHolder::ReleaseItems(CObjRef(holder_.Get()));
}

void CHeldListManager::Insert(CLinkedObject& element) {
  auto* holder = holder_.Get() ? dynamic_cast<CListHolder*>(holder_.Get()->GetObject()) : nullptr;
  if (holder) holder->List().Append(&element);
}

CObjRef CEndnoteManager::CreateNote(CObjectOwner* foundry, uint16_t kind, CObjectHandle* story) {
  CObjRef note = CFootnote::Create(foundry, kind, story);
  if (CFootnote* made = CFootnote::Of(note.Handle())) Insert(*made);
  return note;
}

}  // namespace scx
