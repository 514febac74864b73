#include "layout/PageLayout.h"

#include "core/object/ObjectHandle.h"
#include "layout/FrameLayout.h"

namespace scx {
namespace {

template <typename T>
CObjectHandle* FirstChildOf(const CPageLayout& page) {
  CObjectHandle* at = page.Children().FirstHandle();
  for (size_t steps = 0; at && steps < 1024; ++steps) {
    if (dynamic_cast<T*>(CBaseLayout::Of(at))) return at;
    at = CChainedObject::Of(at) ? CChainedObject::Of(at)->NextHandle() : nullptr;
  }
  return nullptr;
}

}  // namespace

void CPageLayout::AddHeaderAndFooter(bool flag) {
  Record("AddHeaderAndFooter", {flag});
  // The page's own header and footer hang under it, bound where it is.
  CObjectOwner* owner = Handle() ? Handle()->Owner() : nullptr;
  if (!Header()) {
    CObjRef header = CHeaderLayout::Create();
    if (owner) header.Handle()->SetOwner(owner);
    AddChild(CBaseLayout::Of(header.Handle()), nullptr, false, false);
  }
  if (!Footer()) {
    CObjRef footer = CFooterLayout::Create();
    if (owner) footer.Handle()->SetOwner(owner);
    AddChild(CBaseLayout::Of(footer.Handle()), nullptr, false, false);
  }
}

CObjectHandle* CPageLayout::Header() const { return FirstChildOf<CHeaderLayout>(*this); }

CObjectHandle* CPageLayout::Footer() const { return FirstChildOf<CFooterLayout>(*this); }

void CPageLayout::CopyKindFieldsTo(CBaseLayout& copy) const {
  if (auto* page = dynamic_cast<CPageLayout*>(&copy)) page->useWhen_ = useWhen_;
}

void CPageLayout::SetUseWhenOdd() {
  Record("SetUseWhenOdd");
  BeforeModify();
  useWhen_ = kOddPages;
}

void CPageLayout::SetUseWhenEven() {
  Record("SetUseWhenEven");
  BeforeModify();
  useWhen_ = kEvenPages;
}

}  // namespace scx
