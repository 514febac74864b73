/*
 * Reads, writes and version-copies the root of the content tree, whose record is the content
 * section and one closing mark; the reading constructor skips its own extension blocks to match
 * that mark.
 */
#include "layout/RootContent.h"

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"

namespace scx {

CRootContent::CRootContent(CObjectStream& stream, CObjectHandle& handle) : CContent(stream, handle) {
  stream.SkipExtensionBlocks();
}

void CRootContent::CreateInto(CPinnedObjRef& out) { CreatePinnedInto<CRootContent>(out); }

CPersistentObject* CRootContent::Read(CReadContext& context) { return CreateFromStreamOf<CRootContent>(context); }

uint16_t CRootContent::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CContent::Write(stream, WriteForm::kFields);
    stream.WriteEndOfBlocks();
  });
}

int CRootContent::SaveVersionCopy() {
  // This method neither keeps nor frees the pointer.
  new CRootContent(VersionCopyTag{}, *this);
  return 1;
}

}  // namespace scx
