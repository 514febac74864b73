// A page layout ('Page'): the layout of a division's pages and, under the
// page-style list, a page style. Its header and footer are child layouts.
#ifndef SCX_LAYOUT_PAGELAYOUT_H
#define SCX_LAYOUT_PAGELAYOUT_H

#include <cstdint>

#include "layout/BaseLayout.h"

namespace scx {

class CPageLayout : public CBaseLayout {
 public:
  static constexpr uint16_t kClassId = 143;
  // Use-when conditions a page style can carry.
  enum UseWhen : uint8_t { kAlways, kOddPages, kEvenPages };

  static CObjRef Create() { return CreateLayout<CPageLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Page"; }
  CObjRef NewOfSameClass() const override { return Create(); }

  // Gives the page its header and footer layouts, once.
  void AddHeaderAndFooter(bool flag);
  CObjectHandle* Header() const;
  CObjectHandle* Footer() const;
  UseWhen GetUseWhen() const { return useWhen_; }
  void SetUseWhenOdd();
  void SetUseWhenEven();

 protected:
  void CopyKindFieldsTo(CBaseLayout& copy) const override;

 private:
  UseWhen useWhen_ = kAlways;
};

}  // namespace scx

#endif
