/*
 * Reads, writes and version-copies the two kinds of root layout, one derived from the other and
 * each closing its own part of the record. The reading constructors run base first and skip one
 * set of extension blocks per class, so the writers must put down one end mark per class in the
 * same order. A root can also be emptied of its children.
 */
#include "layout/RootLayout.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

namespace scx {

CRootLayoutBase::CRootLayoutBase(CObjectStream& stream, CObjectHandle& handle) : CBaseLayout(stream, handle) {
  stream.SkipExtensionBlocks();
}

CPersistentObject* CRootLayoutBase::Read(CReadContext& context) { return CreateFromStreamOf<CRootLayoutBase>(context); }

void CRootLayoutBase::WriteRootSection(CObjectStream& stream) {
  WriteLayoutSection(stream);
  stream.WriteEndOfBlocks();
}

uint16_t CRootLayoutBase::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] { WriteRootSection(stream); });
}

int CRootLayoutBase::SaveVersionCopy() {
  new CRootLayoutBase(VersionCopyTag{}, *this);
  return 1;
}

void CRootLayoutBase::DetachChildren() {
  // Each removal takes the first child; a looped list read from a file ends
  // when the first no longer changes.
  while (CLinkedObject* first = Children().First()) {
    // The head is fetched again on each pass, so no pointer to a removed child's neighbour is
    // kept.
    Children().Remove(first);
    if (Children().First() == first) break;
  }
}

CRootLayout::CRootLayout(CObjectStream& stream, CObjectHandle& handle) : CRootLayoutBase(stream, handle) {
  stream.SkipExtensionBlocks();
}

CPersistentObject* CRootLayout::Read(CReadContext& context) { return CreateFromStreamOf<CRootLayout>(context); }

CObjRef CRootLayout::Create() { return CreateLayout<CRootLayout>(); }

void CRootLayout::CreateInto(CPinnedObjRef& out) {
  CObjRef made = Create();
  out.Assign(made.Handle());
}

uint16_t CRootLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteRootSection(stream);
    // The second mark: WriteRootSection wrote the one for the base part.
    stream.WriteEndOfBlocks();
  });
}

int CRootLayout::SaveVersionCopy() {
  new CRootLayout(VersionCopyTag{}, *this);
  return 1;
}

}  // namespace scx
