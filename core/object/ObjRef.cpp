#include "core/object/ObjRef.h"

#include "core/object/ObjectHandle.h"

namespace scx {

namespace {
constinit const CObjRef kNullObjRef;

void Unpin(CObjectHandle* handle) {
  // A pin that the object's stored count no longer covers (a damaged file
  // counted it below the references it stores) counts the handle down no
  // further: its count then stands for the references held in memory only.
  if (handle->ReleaseObjectRef()) handle->ReleaseRef();
}
}  // namespace

const CObjRef& NullObjRef() { return kNullObjRef; }

CReferableObject::~CReferableObject() { self_.Clear(); }

void CReferableObject::SetSelfTarget(CRefCounted* target) { self_.SetBorrowed(target); }

CPinnedObjRef::CPinnedObjRef(CObjectHandle* handle) : handle_(handle) {
  if (handle_) {
    handle_->AddRef();
    handle_->AddObjectRef();
  }
}

CPinnedObjRef::CPinnedObjRef(const CPinnedObjRef& other) : CPinnedObjRef(other.handle_) {}

void CPinnedObjRef::Assign(CObjectHandle* handle) {
  if (handle == handle_) return;
  if (handle) {
    handle->AddRef();
    handle->AddObjectRef();
  }
  CObjectHandle* old = handle_;
  handle_ = handle;
  if (old) Unpin(old);
}

void CPinnedObjRef::TakeOver(CPinnedObjRef& other) {
  if (&other == this) return;
  CObjectHandle* old = handle_;
  handle_ = other.handle_;
  other.handle_ = nullptr;
  if (old) Unpin(old);
}

CObjectHandle* CPinnedObjRef::GetPinned(CObjectHandle*& out) const {
  out = handle_;
  if (handle_) {
    handle_->AddRef();
    handle_->AddObjectRef();
  }
  return handle_;
}

void CPinnedObjRef::Release() {
  CObjectHandle* old = handle_;
  handle_ = nullptr;
  if (old) Unpin(old);
}

void CPinnedObjRef::Destroy() { Release(); }

CObjectHandle* CPinnedObjRef::Detach() {
  CObjectHandle* old = handle_;
  Release();
  return old;
}

void CPinnedObjRef::ReleaseAndDestroy() {
  CObjectHandle* handle = handle_;
  if (!handle) return;
  handle_ = nullptr;
  // A temporary count keeps the handle alive through the unpin and the
  // count-down, so that its final release runs exactly once, here.
  handle->AddRef();
  Unpin(handle);
  handle->SetRefCount(handle->RefCount() - 1);
  handle->OnFinalRelease();
}

void ReleasePinnedCopy(CObjectHandle* copy) {
  if (copy) Unpin(copy);
}

}  // namespace scx
