#include "layout/notes/Footnote.h"

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "layout/Content.h"
#include "layout/StoreTeardown.h"

namespace scx {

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

void CFootnote::SetStory(CObjectHandle* story) {
  if (story == story_.Get()) return;
  BeforeModify();
  if (CContent* old = CContent::Of(story_.Get())) old->ClearContentFlags(kNoteStoryFlag);
  story_.Assign(story);
  if (CContent* shown = CContent::Of(story)) shown->SetContentFlags(kNoteStoryFlag);
}

}  // namespace scx
