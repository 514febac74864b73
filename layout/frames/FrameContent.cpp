#include "layout/frames/FrameContent.h"

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectRefHolders.h"

namespace scx {
namespace {

// Streams before this one keep no picture chains.
constexpr uint16_t kFirstPictureChainFormat = 11;

CWeakObjectRef* ChainEnd(CObjectHandle* holder) {
  return holder ? dynamic_cast<CWeakObjectRef*>(holder->Current()) : nullptr;
}

CFrameContent* Loaded(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFrameContent*>(handle->Current()) : nullptr;
}

}  // namespace

CFrameContent::CFrameContent(CObjectStream& stream, CObjectHandle& handle) : CContent(stream, handle) {
  if (stream.FormatVersion() >= kFirstPictureChainFormat) {
    stream.ReadRef(nextPicture_);
    stream.ReadRef(previousPicture_);
  }
  stream.SkipExtensionBlocks();
}

CFrameContent::CFrameContent(VersionCopyTag tag, CFrameContent& original)
    : CContent(tag, original), nextPicture_(original.nextPicture_), previousPicture_(original.previousPicture_) {}

CFrameContent::~CFrameContent() {
  if (!HistoryState().Busy()) UnlinkFromPictureChain();
}

void CFrameContent::WriteSection(CObjectStream& stream) {
  CContent::Write(stream, WriteForm::kFields);
  if (stream.FormatVersion() >= kFirstPictureChainFormat) {
    stream.WriteRef(nextPicture_);
    stream.WriteRef(previousPicture_);
  }
  stream.WriteEndOfBlocks();
}

CFrameContent* CFrameContent::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFrameContent*>(handle->GetObject()) : nullptr;
}

void CFrameContent::SetPictureLinks(CObjectHandle* previous, CObjectHandle* next) {
  BeforeModify();
  previousPicture_ = previous;
  nextPicture_ = next;
}

void CFrameContent::LinkIntoPictureChain(const CPinnedObjRef& first, const CPinnedObjRef& last) {
  CWeakObjectRef* head = ChainEnd(first.Get());
  CWeakObjectRef* tail = ChainEnd(last.Get());
  if (!head || !tail || pictureFirst_) return;
  CObjectHandle* previous = tail->Held();
  if (CFrameContent* before = Loaded(previous)) {
    before->SetPictureLinks(before->previousPicture_, Handle());
  } else {
    head->SetHeld(Handle());
    previous = nullptr;
  }
  SetPictureLinks(previous, nullptr);
  tail->SetHeld(Handle());
  SetPictureChainEnds(first.Get(), last.Get());
}

void CFrameContent::UnlinkFromPictureChain() {
  if (!pictureFirst_) return;
  CFrameContent* before = Loaded(previousPicture_);
  CFrameContent* after = Loaded(nextPicture_);
  if (before) {
    before->SetPictureLinks(before->previousPicture_, nextPicture_);
  } else if (CWeakObjectRef* head = ChainEnd(pictureFirst_)) {
    head->SetHeld(nextPicture_);
  }
  if (after) {
    after->SetPictureLinks(previousPicture_, after->nextPicture_);
  } else if (CWeakObjectRef* tail = ChainEnd(pictureLast_)) {
    tail->SetHeld(previousPicture_);
  }
  previousPicture_ = nextPicture_ = nullptr;
  SetPictureChainEnds(nullptr, nullptr);
}

}  // namespace scx
