#include "layout/frames/OleObject.h"

#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "layout/StoreTeardown.h"

namespace scx {

COleObject::~COleObject() {
  // While the store goes its handles may be gone already.
  if (StoreIsGoing(*this)) link_.Clear();
}

void COleObject::SetLink(const CObjRef& target, uint16_t kind) {
  link_ = target;
  linkKind_ = kind;
}

CObjRef COleObject::Relink(CFoundry& target, CObjectHandle* marker) {
  if (Handle() && Handle()->Owner() == &target) {
    SetLink(CObjRef(marker), linkKind_);
    return CObjRef(Handle());
  }
  CObjRef made = target.NewOleObject();
  if (COleObject* copy = Of(made.Handle())) copy->SetLink(CObjRef(marker), linkKind_);
  return made;
}

uint16_t COleObject::SaveToStorage(CObjectFile&, CStorage&, uint16_t, uint16_t) {
  // No storage item is kept yet, so there is nothing to copy; refusing
  // would fail every save of a document holding an OLE object.
  return 0;
}

COleObject* COleObject::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<COleObject*>(handle->GetObject()) : nullptr;
}

}  // namespace scx
