/*
 * Stores and copies a page's layout, gives it a header and footer, and keeps the condition for
 * which pages it applies to. Header and footer have no fields of their own: they are found by
 * searching the page's children by class, and AddHeaderAndFooter uses that search to add only what
 * is lacking.
 */
#include "layout/PageLayout.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "layout/frames/FrameLayout.h"

namespace scx {
namespace {

template <typename T>
CObjectHandle* FirstChildOf(const CPageLayout& page) {
  CObjectHandle* at = page.Children().FirstHandle();
  // The step limit ends the walk even if the chain loops back on itself; a child past the first
  // 1024 isn't found.
  for (size_t steps = 0; at && steps < 1024; ++steps) {
    if (dynamic_cast<T*>(CBaseLayout::Of(at))) return at;
    at = CChainedObject::Of(at) ? CChainedObject::Of(at)->NextHandle() : nullptr;
  }
  return nullptr;
}

}  // namespace

CPageLayout::CPageLayout(CObjectStream& stream, CObjectHandle& handle) : CStyledLayout(stream, handle) {
  ReadPagedSection(stream);
  // Older formats carry the gap in the old block, ahead of the page word; from the compact format
  // on it follows the text. Write makes the same choice.
  if (stream.FormatVersion() < kFirstCompactFormat) {
    OldBlockValues values;
    ReadOldBlock(stream, values);
    gap_ = values.classValue;
  }
  stream.ReadU16(pageWord_);
  pageText_.Read(stream);
  if (stream.FormatVersion() >= kFirstCompactFormat) stream.ReadI32(gap_);
  stream.SkipExtensionBlocks();
}

CPersistentObject* CPageLayout::Read(CReadContext& context) { return CreateFromStreamOf<CPageLayout>(context); }

uint16_t CPageLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WritePagedSection(stream);
    if (stream.FormatVersion() < kFirstCompactFormat) {
      OldBlockValues values;
      values.classValue = gap_;
      WriteOldBlock(stream, values);
    }
    stream.WriteU16(pageWord_);
    pageText_.Write(stream);
    if (stream.FormatVersion() >= kFirstCompactFormat) stream.WriteU32(static_cast<uint32_t>(gap_));
    stream.WriteEndOfBlocks();
  });
}

void CPageLayout::AddHeaderAndFooter(bool flag) {
  Record("AddHeaderAndFooter", {flag});
  // The page's own header and footer hang under it, bound where it is.
  CObjectOwner* owner = Handle() ? Handle()->Owner() : nullptr;
  // A part already present is kept, so a repeated call adds nothing.
  if (!Header()) {
    CObjRef header = CHeaderLayout::Create();
    if (owner) header.Handle()->SetOwner(owner);
    AddChild(CBaseLayout::Of(header.Handle()), nullptr, false, false);
    CBaseLayout::Of(header.Handle())->LinkIntoChainOf(*this);
  }
  if (!Footer()) {
    CObjRef footer = CFooterLayout::Create();
    if (owner) footer.Handle()->SetOwner(owner);
    AddChild(CBaseLayout::Of(footer.Handle()), nullptr, false, false);
    CBaseLayout::Of(footer.Handle())->LinkIntoChainOf(*this);
  }
}

CObjectHandle* CPageLayout::Header() const { return FirstChildOf<CHeaderLayout>(*this); }

CObjectHandle* CPageLayout::Footer() const { return FirstChildOf<CFooterLayout>(*this); }

void CPageLayout::CopyKindFieldsTo(CBaseLayout& copy) const {
  auto* page = dynamic_cast<CPageLayout*>(&copy);
  // A copy of another layout class is left unchanged.
  if (!page) return;
  page->UseWhenField() = GetUseWhenCondition();
  page->pageText_ = pageText_;
  page->pageWord_ = pageWord_;
  page->gap_ = gap_;
}

CPageLayout::UseWhen CPageLayout::GetPageUseWhen() const {
  const uint16_t kind = GetUseWhenCondition().flags;
  // Odd is tested first and wins if both bits are set; with neither, the page applies always.
  if (kind & CUseWhen::kOdd) return kOddPages;
  if (kind & CUseWhen::kEven) return kEvenPages;
  return kAlways;
}

void CPageLayout::SetUseWhenOdd() {
  Record("SetUseWhenOdd");
  // The hook comes before the change, while the old condition is still in place.
  BeforeModify();
  UseWhenField().SetKind(CUseWhen::kOdd);
}

void CPageLayout::SetUseWhenAlways() {
  Record("SetUseWhenAlways");
  BeforeModify();
  UseWhenField().SetKind(CUseWhen::kAlways);
}

void CPageLayout::SetUseWhenEven() {
  Record("SetUseWhenEven");
  BeforeModify();
  UseWhenField().SetKind(CUseWhen::kEven);
}

}  // namespace scx
