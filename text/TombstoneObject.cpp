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

void InstallTombstoneFactory() {
  TombstoneFactory factory;
  factory.replacing = [](CPersistentObject& replaced) -> CPersistentObject* { return new CTombstoneObject(replaced); };
  factory.versionOf = [](CPersistentObject& object, uint32_t entryNumber) -> CPersistentObject* {
    return new CTombstoneObject(object, entryNumber);
  };
  SetTombstoneFactory(factory);
}

}  // namespace scx
