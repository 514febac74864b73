/*
 * Keeps one signed 32-bit number as a persistent object that can be created, stored, versioned and
 * changed.
 */
#include "layout/LongValue.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

namespace scx {

CLongValue::CLongValue(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  if (!stream.ReadI32(value_)) value_ = 0;
  stream.SkipExtensionBlocks();
}

CObjRef CLongValue::Create() {
  CObjRef made;
  made.AttachPointer((new CLongValue)->Handle());
  return made;
}

void CLongValue::CreateInto(CPinnedObjRef& out) {
  CObjRef made = Create();
  out.Assign(made.Handle());
}

CPersistentObject* CLongValue::Read(CReadContext& context) { return CreateFromStreamOf<CLongValue>(context); }

uint16_t CLongValue::Write(CObjectStream& stream, WriteForm form) {
  // The last argument, 6, matches the body: four bytes of value and two of the closing u16.
  return WriteRecordPart(
      stream, form, kTag, *this,
      [&] {
        CPersistentObject::Write(stream, WriteForm::kFields);
        stream.WriteU32(static_cast<uint32_t>(value_));
        stream.WriteEndOfBlocks();
      },
      6);
}

int CLongValue::SaveVersionCopy() {
  new CLongValue(VersionCopyTag{}, *this);
  return 1;
}

void CLongValue::SetValue(int32_t value) {
  if (value == value_) return;
  // The hook has to run while value_ still holds the old number; setting an equal value returns
  // before reaching it.
  BeforeModify();
  value_ = value;
}

}  // namespace scx
