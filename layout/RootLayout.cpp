#include "layout/RootLayout.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

namespace scx {

CRootLayout::CRootLayout(CObjectStream& stream, CObjectHandle& handle) : CTreeObject(stream, handle) {
  stream.SkipExtensionBlocks();
}

CPersistentObject* CRootLayout::Read(CReadContext& context) { return CreateFromStreamOf<CRootLayout>(context); }

int CRootLayout::SaveVersionCopy() {
  new CRootLayout(VersionCopyTag{}, *this);
  return 1;
}

CObjRef CRootLayout::Create() {
  CObjRef made;
  made.AttachPointer((new CRootLayout)->Handle());
  return made;
}

void CRootLayout::CreateInto(CPinnedObjRef& out) {
  CObjRef made = Create();
  out.Assign(made.Handle());
}

uint16_t CRootLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CTreeObject::Write(stream, WriteForm::kFields);
    stream.WriteEndOfBlocks();
  });
}

void CRootLayout::DetachChildren() {
  // Each removal takes the first child; a looped list read from a file ends
  // when the first no longer changes.
  while (CLinkedObject* first = Children().First()) {
    Children().Remove(first);
    if (Children().First() == first) break;
  }
}

}  // namespace scx
