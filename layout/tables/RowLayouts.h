// Table rows: a row layout ('RowL') holds the cells of one row of a table
// layout; a row heading ('RoHL') stands for a row of the main table in a
// table heading. A row keeps its index, its own height and its cells in
// column order, with the cell found last to start the next search from.
#ifndef SCX_LAYOUT_ROWLAYOUTS_H
#define SCX_LAYOUT_ROWLAYOUTS_H

#include <cstdint>

#include "layout/BaseLayout.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CCellLayout;

class CRowLayout : public CBaseLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 32;
  // The index of a row made for no row.
  static constexpr uint16_t kNoRow = 8192;
  // A row of the index with its own height (-1: none) and the two flags
  // that decide how its height follows its content.
  static CObjRef Create(uint16_t index, int32_t height, bool followsContent, bool second);
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Row"; }
  CObjRef NewOfSameClass() const override { return Create(index_, height_, followsContent_, second_); }
  uint16_t IsRow() const override { return 1; }
  uint16_t Index() const { return index_; }
  int32_t OwnHeight() const { return height_; }

  // Cells by column: cells stand in ascending column order. With spanning
  // a cell matches when it covers the column, and the answer is its block
  // cell. The search starts at the nearest of the first, the cached and
  // the last cell.
  CCellLayout* FindCellByColumn(uint8_t column, bool spanning);
  // The last cell whose column is below the given one; none.
  CCellLayout* FindInsertionPoint(uint8_t column);
  CCellLayout* FirstCell() const;
  CCellLayout* LastCell() const;
  // Cells go in by column; a neighbour given puts the cell after it.
  void InsertChild(CBaseLayout* child, CBaseLayout* neighbour, bool before, uint16_t invalidateArg) override;
  void ClearCellCache();
  void ClearCellCacheIf(const CCellLayout* cell);
  CObjectHandle* CachedCell() const { return cachedCell_; }

 protected:
  void SetRow(uint16_t index, int32_t height, bool followsContent, bool second);

 private:
  uint16_t index_ = kNoRow;
  int32_t height_ = -1;
  bool followsContent_ = false;
  bool second_ = false;
  CObjectHandle* cachedCell_ = nullptr;
};

class CRowHeadingLayout : public CRowLayout {
 public:
  static constexpr uint16_t kClassId = 118;
  static CObjRef Create() { return CreateHeapObject<CRowHeadingLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

}  // namespace scx

#endif
