#include "layout/notes/Footnote.h"

#include <memory>

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/Content.h"
#include "layout/StoreTeardown.h"
#include "text/TextPosition.h"

namespace scx {

CFootnote::CFootnote(CObjectStream& stream, CObjectHandle& handle)
    : CElementBase(stream, handle, std::make_unique<CTextPosition>()) {
  if (!stream.ReadU16(kind_)) kind_ = 0;
  if (!stream.ReadU16(number_)) number_ = 0;
  // The story is checked when asked for: loading it here would read
  // another record in the middle of this one.
  stream.ReadRef(story_);
  stream.SkipExtensionBlocks();
}

CFootnote::CFootnote(VersionCopyTag tag, CFootnote& original)
    : CElementBase(tag, original), kind_(original.kind_), number_(original.number_) {
  story_.Assign(original.story_.Get());
}

CPersistentObject* CFootnote::Read(CReadContext& context) {
  // From the platform heap, as new notes are: null when it runs out.
  auto* note = new CFootnote(context.stream, context.handle);
  if (note) GiveBackConstructionCount(context.handle);
  return note;
}

uint16_t CFootnote::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CElementBase::Write(stream, WriteForm::kFields);
    stream.WriteU16(kind_);
    stream.WriteU16(number_);
    stream.WriteRef(story_);
    stream.WriteEndOfBlocks();
  });
}

int CFootnote::SaveVersionCopy() {
  new CFootnote(VersionCopyTag{}, *this);
  return 1;
}

void CFootnote::InsertAnchorToken(uint32_t, CAnchorPosition* position) {
  auto* at = dynamic_cast<CTextPosition*>(position);
  if (!at) return;
  CCharAttributeSet attributes;
  at->InsertFootnoteMark(attributes, Handle());
}

CObjRef CFootnote::Create(CObjectOwner* foundry, uint16_t kind, CObjectHandle* story) {
  CObjRef made = CreateHeapObject<CFootnote>();
  CFootnote* note = Of(made.Handle());
  if (!note) return CObjRef();
  made.Handle()->SetOwner(foundry);
  note->kind_ = kind;
  note->SetStory(story);
  return made;
}

CFootnote::~CFootnote() {
  if (!StoreIsGoing(*this)) {
    if (CContent* story = CContent::Of(story_.Get())) story->ClearContentFlags(kNoteStoryFlag);
  }
  ReleaseOrForget(*this, story_);
}

CFootnote* CFootnote::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFootnote*>(handle->GetObject()) : nullptr;
}

uint16_t CFootnote::NoteKindFromApiType(int16_t apiType) {
  static constexpr uint16_t kKinds[] = {1, 132, 196, 130, 194, 131, 195};
  return apiType >= 2 && apiType <= 8 ? kKinds[apiType - 2] : 0;
}

void CFootnote::CountReferences(CRecountWorkList& work) {
  CElementBase::CountReferences(work);
  CountPinnedReference(story_, work);
}

// A stored story reference may name an object of another class: it counts
// as none.
CObjectHandle* CFootnote::Story() const {
  CObjectHandle* handle = story_.Get();
  CContent* story = CContent::Of(handle);
  return story && story->IsStory() ? handle : nullptr;
}

void CFootnote::SetStory(CObjectHandle* story) {
  if (story == story_.Get()) return;
  BeforeModify();
  if (CContent* old = CContent::Of(story_.Get())) old->ClearContentFlags(kNoteStoryFlag);
  story_.Assign(story);
  if (CContent* shown = CContent::Of(story)) shown->SetContentFlags(kNoteStoryFlag);
}

}  // namespace scx
