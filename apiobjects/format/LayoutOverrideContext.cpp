#include "apiobjects/format/LayoutOverrideContext.h"

#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"

namespace scx {

namespace {

constexpr uint16_t kPrimPlaceLayout = 7;
// A walk up a tree read from a file stops after this many levels.
constexpr size_t kMostTreeLevels = 4096;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CLayoutOverrideContext::kApiType,
    CLayoutOverrideContext::kApiType, 0, 21642,
    0};

constexpr uint16_t kPrimitiveTable[] = {
    CLayoutOverrideContext::kApiType,
    kPrimPlaceLayout, 1, kValueText, kBlockedWhenLocked, 19776,
    0};

constexpr uint16_t kPropertyTable[] = {CLayoutOverrideContext::kApiType, 0};
// clang-format on

// The foundry the division's layouts live in: its document's, else the one
// that owns the information's handle.
CFoundry* FoundryOf(CObjectHandle* handle, const CDivisionInfo& info) {
  if (CObjectHandle* owner = info.OwnerDocument()) {
    auto* document = dynamic_cast<CDocument*>(owner->GetObject());
    if (document && document->GetFoundry()) return document->GetFoundry();
  }
  return dynamic_cast<CFoundry*>(handle->Owner());
}

// Whether the layout may go under the root: not the root, none of its
// ancestors (the tree would close on itself) and no style, which belongs
// in its foundry's style list.
bool MayGoUnderRoot(CBaseLayout& layout, CObjectHandle* root) {
  if (layout.IsInStyle()) return false;
  size_t steps = 0;
  for (CTreeObject* at = CTreeObject::Of(root); at && steps < kMostTreeLevels; at = at->Parent(), ++steps) {
    if (at == &layout) return false;
  }
  return true;
}

}  // namespace

void CLayoutOverrideContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CLayoutOverrideContext", buffer, size);
}

const uint16_t* CLayoutOverrideContext::ClassTable() { return kClassTable; }
const uint16_t* CLayoutOverrideContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CLayoutOverrideContext::PropertyTable() { return kPropertyTable; }

CContext* CLayoutOverrideContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CLayoutOverrideContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kPrimPlaceLayout) return RequestStatus::kNotMine;
  const char* key = nullptr;
  if (!request.GetArgString(1, &key)) return RequestStatus::kFailed;
  CObjectHandle* handle = divisionInfo_.Handle();
  auto* info = handle ? dynamic_cast<CDivisionInfo*>(handle->GetObject()) : nullptr;
  CFoundry* foundry = info ? FoundryOf(handle, *info) : nullptr;
  if (!foundry) return RequestStatus::kFailed;
  CObjRef layout = foundry->FindObject(key);
  CBaseLayout* found = CBaseLayout::Of(layout.Handle());
  if (!found || !MayGoUnderRoot(*found, info->RootLayout().Get())) return RequestStatus::kFailed;
  return info->AddLayoutUnderRoot(layout) ? RequestStatus::kDone : RequestStatus::kFailed;
}

}  // namespace scx
