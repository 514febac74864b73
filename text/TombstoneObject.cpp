#include "text/TombstoneObject.h"

namespace scx {

CTombstoneObject::CTombstoneObject(CPersistentObject& replaced) : CPersistentObject(TombstoneTag{}, replaced) {}

CTombstoneObject::CTombstoneObject(CPersistentObject& object, uint32_t entryNumber)
    : CPersistentObject(VersionCopyTag{}, object, entryNumber) {}

uint16_t CTombstoneObject::GetClassId() const {
  for (const CPersistentObject* v = OlderVersion(); v; v = v->OlderVersion()) {
    if (!v->IsTombstone()) return v->GetClassId();
  }
  return kNoClassId;
}

int CTombstoneObject::SaveVersionCopy() { return 0; }

bool CTombstoneObject::IsTombstone() const { return true; }

CPersistentObject* NewTombstoneFor(CPersistentObject& replaced) { return new CTombstoneObject(replaced); }

CPersistentObject* NewTombstoneVersionOf(CPersistentObject& object, uint32_t entryNumber) {
  return new CTombstoneObject(object, entryNumber);
}

}  // namespace scx
