// The layout that shows a table ('TbLy'). Its children are the row layouts
// in row-number order; it keeps the column layouts aside in a list of its
// own in column-number order, and caches per-column border widths and
// insets for composition.
#ifndef SCX_TABLE_TABLELAYOUT_H
#define SCX_TABLE_TABLELAYOUT_H

#include <cstdint>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "layout/Layout.h"

namespace scx {

class CRowLayout;
class CTable;

class CTableLayout : public CLayout {
 public:
  static constexpr uint16_t kClassId = 31;
  static constexpr uint32_t kTag = RecordTag("TbLy");
  static constexpr int32_t kDeclaredHeight = 235929;
  static constexpr uint16_t kNoCachedRow = 8192;
  static CObjRef Create() { return CreateHeapObject<CTableLayout>(); }
  CTableLayout() = default;
  CTableLayout(CObjectStream& stream, CObjectHandle& handle);
  ~CTableLayout() override;
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Table"; }
  CObjRef NewOfSameClass() const override { return Create(); }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;

  // Rows go in by row number; the table enters each into its row chunks.
  void InsertChild(CBaseLayout* child, CBaseLayout* neighbour, bool before, uint16_t invalidateArg) override;
  // The table's column widths plus the layout's left and right insets.
  int32_t GetWidth() const override;
  void GetSize(int32_t* width, int32_t* height) const override;
  int32_t GetDeclaredHeight() const override { return kDeclaredHeight; }
  void SetContent(CObjectHandle* content, bool flag) override;

  CTable* GetTable() const;
  CObjectHandle* GetFirstColumnHandle() const { return firstColumn_.Get(); }
  // The column layouts in list order; each once.
  std::vector<CBaseLayout*> ColumnLayouts() const;
  // Puts the column before the first one with a larger number.
  void AddColumnLayout(CBaseLayout& column);
  CRowLayout* FindRowByNumber(uint16_t row) const;
  // The row's height when it exists, else the table's default.
  int32_t GetRowHeight(uint16_t row);

  // --- Column cache: per column the largest left and right inset and
  // left and right border width of its cells; -1 not yet computed. ---
  void RebuildColumnCache();
  uint16_t ColumnCacheSize() const { return static_cast<uint16_t>(columnCache_.size()); }
  // 1 left, 2 right. Raised to the width when below it, with the facing
  // value of the neighbour column; a column past the cache changes nothing.
  void RaiseColumnBorder(uint8_t column, uint16_t side, int32_t width);
  void InvalidateColumnBorder(uint8_t column, uint16_t side);
  void InvalidateBorderCache();
  // The largest such border of the column's cells (a cell starting at the
  // column gives its left border, one ending there its right).
  int32_t GetColumnBorderWidth(uint8_t column, uint16_t side);
  int32_t CachedColumnBorder(uint8_t column, uint16_t side) const;
  void ResetCachedRow() { cachedRow_ = kNoCachedRow; }

 private:
  struct ColumnValues {
    int32_t leftInset = -1;
    int32_t rightInset = -1;
    int32_t leftBorder = -1;
    int32_t rightBorder = -1;
  };

  CPinnedObjRef firstColumn_;
  uint16_t cachedRow_ = kNoCachedRow;
  std::vector<ColumnValues> columnCache_;
};

}  // namespace scx

#endif
