// Table rows: a row layout ('RowL') holds the cells of one row of a table
// layout; a row heading ('RoHL') stands for a row of the main table in a
// table heading. For now a row keeps its index and its own height.
#ifndef SCX_LAYOUT_ROWLAYOUTS_H
#define SCX_LAYOUT_ROWLAYOUTS_H

#include <cstdint>

#include "layout/BaseLayout.h"
#include "layout/HeapAllocated.h"

namespace scx {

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
  uint16_t Index() const { return index_; }
  int32_t OwnHeight() const { return height_; }

 protected:
  void SetRow(uint16_t index, int32_t height, bool followsContent, bool second);

 private:
  uint16_t index_ = kNoRow;
  int32_t height_ = -1;
  bool followsContent_ = false;
  bool second_ = false;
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
