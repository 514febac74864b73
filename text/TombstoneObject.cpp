/*
 * Provides the object that stands in for a dropped one, and registers how it is made and read.
 * InstallTombstoneFactory hands the object layer one maker for a replacement and one for a
 * numbered version, and binds the stream creator to the class code. The class adds no fields, so
 * reading and writing handle the base part and then the extension blocks.
 */
#include "text/TombstoneObject.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectStream.h"

namespace scx {

CTombstoneObject::CTombstoneObject(CPersistentObject& replaced) : CPersistentObject(TombstoneTag{}, replaced) {}

CTombstoneObject::CTombstoneObject(CPersistentObject& object, uint32_t entryNumber)
    : CPersistentObject(VersionCopyTag{}, object, entryNumber) {}

CTombstoneObject::CTombstoneObject(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  stream.SkipExtensionBlocks();
}

CPersistentObject* CTombstoneObject::CreateFromStream(CReadContext& context) {
  return CreateFromStreamOf<CTombstoneObject>(context);
}

uint16_t CTombstoneObject::Write(CObjectStream& stream, WriteForm form) {
  // Only the record form opens and closes a record. The fields form writes the same content into a
  // record that is already open and returns kStreamOk.
  if (form == WriteForm::kRecord) {
    if (uint16_t status = stream.BeginRecordInFormat(RecordTag(kTag), kClassId, *this)) return status;
  }
  CPersistentObject::Write(stream, WriteForm::kFields);
  stream.WriteEndOfBlocks();
  return form == WriteForm::kRecord ? stream.EndRecord() : kStreamOk;
}

uint16_t CTombstoneObject::GetClassId() const {
  // Tombstones can follow one another, so the walk passes over them: behind two tombstones, an
  // older version of class 64 gives 64.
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
  BindReadingCreator(CTombstoneObject::kClassId, &CTombstoneObject::CreateFromStream);
}

}  // namespace scx
