#include "document/Document.h"

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"

namespace scx {
namespace {

// Division trees read from a file may loop: walks up stop after this many.
constexpr int kMaxDepth = 1024;

}  // namespace

CDocument::CDocument(uint32_t flags, const CObjRef& parent) : flags_(flags), parent_(parent) {
  CListHolder::CreateInto(listHolder_);
}

CDocument::~CDocument() = default;

CDocument* CDocument::GetParentDocument() const {
  CObjectHandle* handle = parent_.Handle();
  return handle ? dynamic_cast<CDocument*>(handle->GetObject()) : nullptr;
}

CDocument* CDocument::GetDataOwner() {
  CDocument* at = this;
  for (int depth = 0; at && at->TakesDataFromOwner() && depth < kMaxDepth; ++depth) {
    CDocument* parent = at->GetParentDocument();
    if (!parent) return at;
    at = parent;
  }
  return at;
}

const CObjRef& CDocument::GetDataOwnerRef() {
  CDocument* owner = GetDataOwner();
  return owner ? owner->SelfRef() : NullObjRef();
}

CDocument* CDocument::GetRootDocument() {
  CDocument* at = this;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    CDocument* parent = at->GetParentDocument();
    if (!parent) break;
    at = parent;
  }
  return at;
}

void CDocument::SetOwnerFoundry(CObjectOwner* foundry) {
  if (CObjectHandle* handle = Handle()) handle->SetOwner(foundry);
}

void CDocument::SetHolderOwner(CObjectOwner* foundry) {
  if (CObjectHandle* handle = listHolder_.Get()) handle->SetOwner(foundry);
}

}  // namespace scx
