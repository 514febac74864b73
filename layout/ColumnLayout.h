// The width of one table column ('ColL'): kept in its table layout's own
// column list, not among its children.
#ifndef SCX_LAYOUT_COLUMNLAYOUT_H
#define SCX_LAYOUT_COLUMNLAYOUT_H

#include <cstdint>
#include <string>

#include "core/object/ClassRegistry.h"
#include "layout/BaseLayout.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CTable;

class CColumnLayout : public CBaseLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 35;
  static constexpr uint32_t kTag = RecordTag("ColL");
  // The least width a column is given (1/20 pt).
  static constexpr int32_t kLeastWidth = 3276;
  static CObjRef Create(uint8_t column, int32_t width);
  CColumnLayout() = default;
  CColumnLayout(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(column_, columnWidth_); }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  // A fault when the column stands in no table layout's column list (or
  // its anchor is changing); nothing is repaired.
  int CheckIntegrity(std::string* report, IntegrityRepair repair) override;
  void CopyContentsTo(CObjectOwner& foundry, CLayoutCopyMap& map, CBaseLayout& target, uint16_t a, uint16_t b,
                      uint16_t c) override;

  uint8_t Column() const { return column_; }
  uint16_t GetColumnNumber() const override { return column_; }
  void SetColumn(uint8_t column);
  // The column number, the table's default width and the fixed-width
  // flag, with invalidation suspended.
  void InitColumn(uint8_t column, const CTable& table);
  int32_t ColumnWidth() const { return columnWidth_; }
  void GetSize(int32_t* width, int32_t* height) const override;
  int32_t GetWidth() const override { return columnWidth_; }
  // At least the least width; a width set explicitly is no longer fixed.
  void SetWidth(int32_t width) override;
  uint16_t GetOption546() const override { return HasSecond(kOption546); }
  void SetOption546(uint16_t on) override { SetFixedWidth(on != 0, false); }
  // The fixed-width flag; clearing it with reset gives the column the
  // table's default width.
  void SetFixedWidth(bool fixed, bool reset);

 private:
  // The frame that holds the table: what a column's width changes.
  CBaseLayout* TableFrame() const;

  uint8_t column_ = 0;
  int32_t columnWidth_ = 0;
};

}  // namespace scx

#endif
