// The layouts table and cell styles are made of: super-table layouts
// ('STbL', table styles; 'SPCL' and 'SGLS' for parallel columns and
// glossaries), cell layouts ('CelL', cell and column styles) and footnote
// cell layouts ('FnCL').
#ifndef SCX_LAYOUT_TABLESTYLELAYOUTS_H
#define SCX_LAYOUT_TABLESTYLELAYOUTS_H

#include <cstdint>

#include "layout/HeapAllocated.h"
#include "layout/StyledLayout.h"

namespace scx {

class CSuperTableLayout : public CStyledLayout {
 public:
  static constexpr uint16_t kClassId = 109;
  static CObjRef Create() { return CreateLayout<CSuperTableLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "SuperTable"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

// The super table layouts of parallel columns and of glossaries differ
// only in their record and their default children.
class CParallelColumnsSuperTableLayout : public CSuperTableLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 174;
  static CObjRef Create() { return CreateHeapObject<CParallelColumnsSuperTableLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CGlossarySuperTableLayout : public CSuperTableLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 175;
  static CObjRef Create() { return CreateHeapObject<CGlossarySuperTableLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CCellLayout : public CStyledLayout {
 public:
  static constexpr uint16_t kClassId = 18;
  static CObjRef Create(uint16_t row = 0, uint16_t column = 0);
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Cell"; }
  CObjRef NewOfSameClass() const override { return Create(row_, column_); }
  uint16_t Row() const { return row_; }
  uint16_t Column() const { return column_; }
  void SetCell(uint16_t row, uint16_t column) {
    row_ = row;
    column_ = column;
  }

 protected:
  uint16_t row_ = 0;
  uint16_t column_ = 0;
};

class CFootnoteCellLayout : public CCellLayout {
 public:
  static constexpr uint16_t kClassId = 61;
  static CObjRef Create(uint16_t row = 0, uint16_t column = 0);
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "FootnoteCell"; }
  CObjRef NewOfSameClass() const override { return Create(row_, column_); }
};

}  // namespace scx

#endif
