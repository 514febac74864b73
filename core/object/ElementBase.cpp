/*
 * Keeps an element's two links, a plain handle to its container list and an owned anchor that may
 * be absent, through reading, writing, copying and editing. Moving the anchor takes three calls in
 * order: BeforeAnchorChange has the manager remove the element, SetAnchor replaces the position,
 * and AfterAnchorChange has the manager insert it again. SetAnchor calls neither of the others,
 * and all the manager calls are skipped when there is no manager.
 */
#include "core/object/ElementBase.h"

#include "core/object/ContainerList.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"

namespace scx {

namespace {

constexpr uint16_t kAnySide = 2;

}  // namespace

CElementBase::CElementBase(CObjectStream& stream, CObjectHandle& handle, std::unique_ptr<CAnchorPosition> anchor)
    : CNamedTreeObject(stream, handle), anchor_(std::move(anchor)) {
  stream.ReadRef(containerList_);
  // Without a position to fill, the stored anchor is still passed over, so the extension blocks
  // after it are met at the right place.
  if (anchor_)
    // The element of a note or section has no side: any record naming it.
    anchor_->ReadAnchor(stream, SelfRef(), kAnySide);
  else
    CAnchorPosition::SkipAnchor(stream);
  stream.SkipExtensionBlocks();
}

CElementBase::CElementBase(VersionCopyTag tag, CElementBase& original)
    : CNamedTreeObject(tag, original),
      containerList_(original.containerList_),
      anchor_(original.anchor_ ? original.anchor_->InitCopy() : nullptr) {}

CElementBase::~CElementBase() = default;

uint16_t CElementBase::Write(CObjectStream& stream, WriteForm) {
  CNamedTreeObject::Write(stream, WriteForm::kFields);
  stream.WriteRef(containerList_);
  if (anchor_)
    anchor_->WriteAnchor(stream);
  else
    stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  stream.WriteEndOfBlocks();
  return kStreamOk;
}

const CObjRef& CElementBase::GetAnchorStory() { return anchor_ ? anchor_->GetStory() : NullObjRef(); }

int CElementBase::SetAnchor(CAnchorPosition* position) {
  BeforeModify();
  anchor_ = position ? position->InitCopy() : nullptr;
  return 1;
}

void CElementBase::BeforeAnchorChange() {
  if (CContainerManager* manager = GetContainerManager()) manager->Remove(this);
}

void CElementBase::AfterAnchorChange() {
  if (CContainerManager* manager = GetContainerManager()) manager->Insert(this);
}

// A story that belongs to no tree is its own container.
CObjectHandle* CElementBase::GetContainer() {
  if (!anchor_ || anchor_->IsEmpty()) return nullptr;
  CObjectHandle* story = anchor_->GetStory().Handle();
  CTreeObject* tree = CTreeObject::Of(story);
  return tree ? tree->GetTopOfWalk()->Handle() : story;
}

void CElementBase::OnAnchorElementRemoved() {
  // A list may hold the only count on this element, and its members are still used after Remove,
  // so this reference keeps it alive to the end.
  CObjRef keep(Handle());
  if (CContainerManager* manager = GetContainerManager()) manager->Remove(this);
  UntrackAnchor();
  if (anchor_) anchor_->Clear();
}

CContainerList* CElementBase::ContainerList() const {
  return containerList_ ? dynamic_cast<CContainerList*>(containerList_->GetObject()) : nullptr;
}

void CElementBase::SetContainerList(CObjectHandle* list) {
  if (list == containerList_) return;
  BeforeModify();
  containerList_ = list;
}

}  // namespace scx
