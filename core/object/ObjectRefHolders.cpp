/*
 * Creates, reads, writes and version-copies the two stored single-reference holders. The stream
 * constructors take the reference from the record, and Write puts it after the base fields.
 * CObjectRef leaves the reference to CRefHolder, while CWeakObjectRef keeps a bare handle pointer
 * itself.
 */
#include "core/object/ObjectRefHolders.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

namespace scx {
void CObjectRef::CreateInto(CPinnedObjRef& out) { CreatePinnedInto<CObjectRef>(out); }

CPersistentObject* CObjectRef::Read(CReadContext& context) { return CreateFromStreamOf<CObjectRef>(context); }

CObjectRef::CObjectRef(CObjectStream& stream, CObjectHandle& handle) : CRefHolder(stream, handle, HolderEnd::kBare) {
  // Below format 6 the reference is followed by sized blocks up to a zero length; they are
  // consumed here so that reading stands past them.
  if (stream.FormatVersion() < kFirstUnterminatedHolderFormat) stream.SkipExtensionBlocks();
}

uint16_t CObjectRef::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CPersistentObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(HeldRef());
  });
}

int CObjectRef::SaveVersionCopy() {
  new CObjectRef(VersionCopyTag{}, *this);
  return 1;
}

CWeakObjectRef::CWeakObjectRef(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  // This picks the plain pointer overload of ReadRef, so no CPinnedObjRef takes the handle.
  stream.ReadRef(held_);
  if (stream.FormatVersion() < kFirstUnterminatedHolderFormat) stream.SkipExtensionBlocks();
}

void CWeakObjectRef::CreateInto(CPinnedObjRef& out) { CreatePinnedInto<CWeakObjectRef>(out); }

CPersistentObject* CWeakObjectRef::Read(CReadContext& context) { return CreateFromStreamOf<CWeakObjectRef>(context); }

uint16_t CWeakObjectRef::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CPersistentObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(held_);
  });
}

int CWeakObjectRef::SaveVersionCopy() {
  new CWeakObjectRef(VersionCopyTag{}, *this);
  return 1;
}

void CWeakObjectRef::SetHeld(CObjectHandle* held) {
  if (held == held_) return;
  // Must come before the assignment, so that a version saved by it still has the old handle.
  BeforeModify();
  held_ = held;
}

}  // namespace scx
