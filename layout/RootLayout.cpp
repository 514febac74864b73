#include "layout/RootLayout.h"

#include "core/object/ObjectHandle.h"

namespace scx {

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
  return WriteRecordPart(stream, form, kTag, *this, [&] { CTreeObject::Write(stream, WriteForm::kFields); });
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
