/*
 * Gives a text style its identity as a character style: its creation, its record tag, its version
 * copy and its kind in a foundry. The data itself is kept and written by CTextStyle.
 */
#include "format/styles/CharacterStyle.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"

namespace scx {

CCharacterStyle::CCharacterStyle(CObjectStream& stream, CObjectHandle& handle) : CTextStyle(stream, handle) {}

CObjRef CCharacterStyle::Create() {
  CObjRef made;
  made.AttachPointer((new CCharacterStyle)->Handle());
  return made;
}

CPersistentObject* CCharacterStyle::CreateFromStream(CReadContext& context) {
  return CreateFromStreamOf<CCharacterStyle>(context);
}

uint16_t CCharacterStyle::Write(CObjectStream& stream, WriteForm form) {
  // The text-style part ends with its own end word.
  return WriteRecordPart(stream, form, kTag, *this, [&] { CTextStyle::Write(stream, WriteForm::kFields); });
}

int CCharacterStyle::SaveVersionCopy() {
  // The pointer is not kept here, so hooking the copy up to its original is left to the base
  // constructor.
  new CCharacterStyle(VersionCopyTag{}, *this);
  return 1;
}

CObjRef CCharacterStyle::NewOfKindIn(CFoundry& foundry) const { return foundry.NewCharacterStyle(); }

}  // namespace scx
