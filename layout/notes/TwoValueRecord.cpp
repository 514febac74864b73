/*
 * Carries a chained record's two 16-bit values through reading, copying and writing. A value that
 * can't be read becomes 0.
 */
#include "layout/notes/TwoValueRecord.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

namespace scx {

CTwoValueRecord::CTwoValueRecord(CObjectStream& stream, CObjectHandle& handle) : CChainedObject(stream, handle) {
  if (!stream.ReadU16(first_)) first_ = 0;
  if (!stream.ReadU16(second_)) second_ = 0;
  // Moves past what follows the two values, at least the closing mark that Write puts there.
  stream.SkipExtensionBlocks();
}

CTwoValueRecord::CTwoValueRecord(VersionCopyTag tag, CTwoValueRecord& original)
    : CChainedObject(tag, original), first_(original.first_), second_(original.second_) {}

CPersistentObject* CTwoValueRecord::Read(CReadContext& context) {
  return CreateFromStreamOf<CTwoValueRecord>(context);
}

uint16_t CTwoValueRecord::Write(CObjectStream& stream, WriteForm form) {
  // The 6 bytes on top of the chained section are the two values and the closing mark, 2 each;
  // they have to match what the lambda writes.
  const uint32_t size = static_cast<uint32_t>(StoredSize(stream.FormatVersion(), stream.WriteStampTable()) + 6);
  return WriteRecordPart(
      stream, form, kTag, *this,
      [&] {
        CChainedObject::Write(stream, WriteForm::kFields);
        stream.WriteU16(first_);
        stream.WriteU16(second_);
        stream.WriteEndOfBlocks();
      },
      size);
}

int CTwoValueRecord::SaveVersionCopy() {
  new CTwoValueRecord(VersionCopyTag{}, *this);
  return 1;
}

}  // namespace scx
