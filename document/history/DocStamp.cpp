/*
 * Keeps one 32-bit length in a record and copies it for the history. A change calls the
 * before-modify hook ahead of the assignment, so whatever the hook saves still holds the old
 * value.
 */
#include "document/history/DocStamp.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

namespace scx {

CDocStamp::CDocStamp(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  uint32_t value = 0;
  // A record that ends before the value leaves the default in place, 0x240000, which is 0x24 or 36
  // points in 16.16.
  if (stream.ReadU32(value)) value_ = static_cast<int32_t>(value);
  stream.SkipExtensionBlocks();
}

CDocStamp::CDocStamp(VersionCopyTag tag, CDocStamp& original)
    : CPersistentObject(tag, original), value_(original.value_) {}

CObjRef CDocStamp::Create() {
  CObjRef made;
  made.AttachPointer((new CDocStamp)->Handle());
  return made;
}

CPersistentObject* CDocStamp::Read(CReadContext& context) { return CreateFromStreamOf<CDocStamp>(context); }

uint16_t CDocStamp::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CPersistentObject::Write(stream, WriteForm::kFields);
    stream.WriteU32(static_cast<uint32_t>(value_));
    stream.WriteEndOfBlocks();
  });
}

int CDocStamp::SaveVersionCopy() {
  new CDocStamp(VersionCopyTag{}, *this);
  return 1;
}

void CDocStamp::SetValue(int32_t value) {
  if (value == value_) return;
  BeforeModify();
  value_ = value;
}

}  // namespace scx
