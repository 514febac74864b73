// The width of one table column ('ColL'): kept in its table layout's own
// column list, not among its children.
#ifndef SCX_LAYOUT_COLUMNLAYOUT_H
#define SCX_LAYOUT_COLUMNLAYOUT_H

#include <cstdint>

#include "layout/BaseLayout.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CColumnLayout : public CBaseLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 35;
  static CObjRef Create(uint8_t column, int32_t width);
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(column_, columnWidth_); }
  uint8_t Column() const { return column_; }
  void SetColumn(uint8_t column);
  int32_t ColumnWidth() const { return columnWidth_; }
  int32_t GetWidth() const override { return columnWidth_; }
  void SetWidth(int32_t width) override;

 private:
  uint8_t column_ = 0;
  int32_t columnWidth_ = 0;
};

}  // namespace scx

#endif
