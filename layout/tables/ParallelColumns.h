// Parallel columns: a table ('PCol') whose first and last columns have
// styles of their own, its table layout ('PCLy') and its cells ('PCBl').
// Their spanning cell ('PCCB') lives with the other spanning cells.
#ifndef SCX_LAYOUT_PARALLELCOLUMNS_H
#define SCX_LAYOUT_PARALLELCOLUMNS_H

#include <cstdint>

#include "layout/tables/TableStyleLayouts.h"
#include "table/Table.h"
#include "table/TableLayout.h"

namespace scx {

class CParallelColumn : public CTable {
 public:
  static constexpr uint16_t kClassId = 163;
  static constexpr uint32_t kTag = RecordTag("PCol");
  static CObjRef Create() { return CreateHeapObject<CParallelColumn>(); }
  CParallelColumn() = default;
  CParallelColumn(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  ~CParallelColumn() override;
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  uint16_t SupportsFormulas() const override { return 0; }

  // The styles as stored; a style that is no cell layout is none.
  CObjectHandle* GetLeftColumnStyle() const { return StyleOrNone(leftColumnStyle_.Get()); }
  CObjectHandle* GetRightColumnStyle() const { return StyleOrNone(rightColumnStyle_.Get()); }
  // The default cell style and the styles of the first and last columns.
  void SetColumnStyles(CObjectHandle* column, CObjectHandle* left, CObjectHandle* right);

  // Column 0 takes the left style, the last column the right one, the
  // columns between the default cell style.
  CObjectHandle* GetCellStyleForColumn(uint8_t column) const override;
  CObjectHandle* GetCellStyleForColumns(uint8_t first, uint8_t last) const override;
  // Steps through the styles: none, default, left, right, then none.
  CObjectHandle* GetCellStyleFor(CObjectHandle* style) const;
  CObjRef MakeCellLayout(CFoundry& foundry, uint16_t row, uint8_t column) const override;

  // Each the largest of the three styles.
  int32_t GetHorizontalInsets() const override;
  int32_t GetTopInset() const override;
  int32_t GetBottomInset() const override;
  int32_t GetLeftInset() const override;
  int32_t GetRightInset() const override;
  int32_t GetBorderWidth(uint16_t side) const override;

  static CParallelColumn* Of(CObjectHandle* handle);

 private:
  static CObjectHandle* StyleOrNone(CObjectHandle* style) { return CCellLayout::Of(style) ? style : nullptr; }
  // The default, left and right styles that are cell layouts.
  template <typename Measure>
  int32_t LargestOfStyles(Measure measure) const;

  CPinnedObjRef leftColumnStyle_;
  CPinnedObjRef rightColumnStyle_;
};

class CParallelColumnsLayout : public CTableLayout {
 public:
  static constexpr uint16_t kClassId = 206;
  static constexpr uint32_t kTag = RecordTag("PCLy");
  static CObjRef Create() { return CreateHeapObject<CParallelColumnsLayout>(); }
  CParallelColumnsLayout() = default;
  CParallelColumnsLayout(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
};

// A cell of parallel columns: it holds text only, no values or formulas.
class CParallelColumnsBlock : public CCellLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 207;
  static constexpr uint32_t kTag = RecordTag("PCBl");
  static CObjRef Create(uint16_t row, uint16_t column);
  CParallelColumnsBlock() = default;
  CParallelColumnsBlock(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(row_, column_); }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  uint16_t IsParallelColumnsBlock() const override { return 1; }
  void SetCellNumber(double) override {}
};

}  // namespace scx

#endif
