/*
 * Creates markers and changes their fields. Setters call BeforeModify before they write, so the
 * hook still sees the old state. The Create functions return a new marker in a reference, and the
 * Of functions give null for a missing handle or an object of another class.
 */
#include "text/Marker.h"

#include "core/object/Notifier.h"
#include "core/object/ObjectHandle.h"

namespace scx {

CMarker::~CMarker() {
  // While the history is busy, both references are cleared here, before their own destructors run.
  if (HistoryState().Busy()) {
    owner_.Clear();
    second_.Clear();
  }
}

CObjRef CMarker::Create() {
  CObjRef made;
  made.AttachPointer((new CMarker)->Handle());
  return made;
}

void CMarker::SetOwnerObject(CObjectHandle* owner) {
  if (owner == owner_.Handle()) return;
  BeforeModify();
  owner_.Assign(owner);
}

void CMarker::SetSecondObject(CObjectHandle* second) {
  if (second == second_.Handle()) return;
  BeforeModify();
  second_.Assign(second);
}

void CMarker::SetNumber(uint32_t number) {
  // Unlike the object setters, this runs the hook even when the number stays the same.
  BeforeModify();
  number_ = number;
}

CMarker* CMarker::Of(CObjectHandle* handle) { return handle ? dynamic_cast<CMarker*>(handle->GetObject()) : nullptr; }

int CMarker::OnTextChanged(const CObjRef&, const CTextChange&) { return 0; }

void CMarker::InstallNotifyCallbacks() { SetNotifyCallback(5, &CMarker::OnTextChanged); }

CObjRef CCHBlkMarker::Create() {
  CObjRef made;
  made.AttachPointer((new CCHBlkMarker)->Handle());
  return made;
}

void CCHBlkMarker::SetPromptsHidden(bool hide) {
  // From the initial 0xC, hiding gives 0x1C and showing gives 0xC again; other flags are kept.
  const auto flags = static_cast<uint16_t>(hide ? blockFlags_ | kPromptsHidden : blockFlags_ & ~kPromptsHidden);
  if (flags == blockFlags_) return;
  BeforeModify();
  blockFlags_ = flags;
}

CCHBlkMarker* CCHBlkMarker::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CCHBlkMarker*>(handle->GetObject()) : nullptr;
}

CObjRef CTextMarker::Create() { return CreateHeapObject<CTextMarker>(); }

CTextMarker* CTextMarker::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CTextMarker*>(handle->GetObject()) : nullptr;
}

}  // namespace scx
