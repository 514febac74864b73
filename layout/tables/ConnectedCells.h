// Cells that span a block of rows and columns: the connected cell ('CnCL')
// at the block's top-left position with the spans, and a covered cell
// ('HnCL') at the block's first column of each row below, which refers to
// its covering cell.
#ifndef SCX_LAYOUT_CONNECTEDCELLS_H
#define SCX_LAYOUT_CONNECTEDCELLS_H

#include <cstdint>

#include "layout/HeapAllocated.h"
#include "layout/tables/TableStyleLayouts.h"

namespace scx {

class CConnectedLayout : public CCellLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 28;
  static CObjRef Create(uint16_t row, uint8_t column, uint16_t rowSpan, uint8_t columnSpan);
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Connected"; }
  CObjRef NewOfSameClass() const override { return Create(row_, column_, rowSpan_, columnSpan_); }
  uint16_t RowSpan() const { return rowSpan_; }
  uint8_t ColumnSpan() const { return columnSpan_; }

  uint16_t GetRowSpan() const override { return rowSpan_; }
  uint16_t GetColumnSpan() const override { return columnSpan_; }
  uint16_t GetBottomRow() const override { return static_cast<uint16_t>(row_ + rowSpan_ - 1); }
  bool CoversRow(uint16_t row) const override { return row_ <= row && row <= GetBottomRow(); }
  bool CoversColumn(uint8_t column) const override { return column_ <= column && column <= GetLastColumn(); }
  uint16_t GetBlockBottomRow() const override { return GetBottomRow(); }
  bool IsPlainCell() const override { return false; }
  uint16_t IsSpanPart() const override { return 1; }

 private:
  uint16_t rowSpan_ = 1;
  uint8_t columnSpan_ = 1;
};

class CCoveredCellLayout : public CCellLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 29;
  static CObjRef Create(uint16_t row, uint8_t column, CObjectHandle* covering);
  ~CCoveredCellLayout() override;
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(row_, column_, covering_.Get()); }
  void CountReferences(CRecountWorkList& work) override;
  CObjectHandle* Covering() const { return covering_.Get(); }

  // The block's answers come from the covering cell; without one the
  // covered cell answers as a plain cell.
  uint16_t GetColumnSpan() const override;
  bool CoversColumn(uint8_t column) const override;
  uint16_t GetBlockTopRow() const override;
  uint16_t GetBlockBottomRow() const override;
  CObjectHandle* GetBlockCell() const override {
    CCellLayout* covering = CoveringCell();
    return covering ? covering->Handle() : nullptr;
  }
  bool IsPlainCell() const override { return false; }
  uint16_t IsSpanPart() const override { return 1; }

 private:
  CCellLayout* CoveringCell() const;

  CPinnedObjRef covering_;
};

}  // namespace scx

#endif
