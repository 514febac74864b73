// Parallel columns: a table ('PCol') whose first and last columns have
// styles of their own, its table layout ('PCLy') and its cells ('PCBl').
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
  static CObjRef Create() { return CreateHeapObject<CParallelColumn>(); }
  ~CParallelColumn() override;
  uint16_t GetClassId() const override { return kClassId; }
  void CountReferences(CRecountWorkList& work) override;

  CObjectHandle* GetLeftColumnStyle() const { return leftColumnStyle_.Get(); }
  CObjectHandle* GetRightColumnStyle() const { return rightColumnStyle_.Get(); }
  // The default cell style and the styles of the first and last columns.
  void SetColumnStyles(CObjectHandle* column, CObjectHandle* left, CObjectHandle* right);

  static CParallelColumn* Of(CObjectHandle* handle);

 private:
  CPinnedObjRef leftColumnStyle_;
  CPinnedObjRef rightColumnStyle_;
};

class CParallelColumnsLayout : public CTableLayout {
 public:
  static constexpr uint16_t kClassId = 206;
  static CObjRef Create() { return CreateHeapObject<CParallelColumnsLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CParallelColumnsBlock : public CCellLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 207;
  static CObjRef Create(uint16_t row, uint16_t column);
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(row_, column_); }
};

}  // namespace scx

#endif
