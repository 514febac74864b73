#include "core/object/ObjectRefHolders.h"

#include "core/object/ObjectHandle.h"

namespace scx {
void CObjectRef::CreateInto(CPinnedObjRef& out) { CreatePinnedInto<CObjectRef>(out); }

uint16_t CObjectRef::Write(CObjectStream& stream, WriteForm form) { return WriteAs(stream, form, kTag); }

void CWeakObjectRef::CreateInto(CPinnedObjRef& out) { CreatePinnedInto<CWeakObjectRef>(out); }

uint16_t CWeakObjectRef::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CPersistentObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(held_);
    stream.WriteEndOfBlocks();
  });
}

void CWeakObjectRef::SetHeld(CObjectHandle* held) {
  if (held == held_) return;
  BeforeModify();
  held_ = held;
}

}  // namespace scx
