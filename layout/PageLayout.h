// A page layout ('Page'): the layout of a division's pages and, under the
// page-style list, a page style. Its header and footer are child layouts.
#ifndef SCX_LAYOUT_PAGELAYOUT_H
#define SCX_LAYOUT_PAGELAYOUT_H

#include <cstdint>

#include "core/object/ObjectStream.h"
#include "core/strings/AtomString.h"
#include "layout/StyledLayout.h"

namespace scx {

struct CReadContext;

class CPageLayout : public CStyledLayout {
 public:
  static constexpr uint16_t kClassId = 143;
  static constexpr uint32_t kTag = RecordTag("Page");
  // Use-when conditions a page style can carry.
  enum UseWhen : uint8_t { kAlways, kOddPages, kEvenPages };

  CPageLayout() = default;
  CPageLayout(CObjectStream& stream, CObjectHandle& handle);
  static CObjRef Create() { return CreateLayout<CPageLayout>(); }
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  // The paged section, in format 10 and earlier the old block with the gap
  // as its class value, the page word and text, from format 11 on the gap,
  // then u16 0.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  const char* TypeName() const override { return "Page"; }
  CObjRef NewOfSameClass() const override { return Create(); }

  // Gives the page its header and footer layouts, once.
  void AddHeaderAndFooter(bool flag);
  CObjectHandle* Header() const;
  CObjectHandle* Footer() const;
  UseWhen GetPageUseWhen() const;
  uint16_t IsPage() const override { return 1; }
  const CUseWhen* GetUseWhen() const override { return &GetUseWhenCondition(); }
  uint16_t IsUseWhenAlways() const override { return GetPageUseWhen() == kAlways; }
  uint16_t IsUseWhenOdd() const override { return GetPageUseWhen() == kOddPages; }
  uint16_t IsUseWhenEven() const override { return GetPageUseWhen() == kEvenPages; }
  void SetUseWhenOdd() override;
  void SetUseWhenEven() override;
  void SetUseWhenAlways() override;
  // Stored and copied; no operation gives them a meaning.
  uint16_t GetPageWord() const { return pageWord_; }
  const CAtomString& GetPageText() const { return pageText_; }
  // The gap between the page and its header and footer (16.16 points).
  int32_t GetGap() const override { return gap_; }

 protected:
  void CopyKindFieldsTo(CBaseLayout& copy) const override;

 private:
  CAtomString pageText_;
  uint16_t pageWord_ = 0;
  int32_t gap_ = 0;
};

}  // namespace scx

#endif
