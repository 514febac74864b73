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
  static constexpr uint32_t kTag = RecordTag("CnCL");
  static CObjRef Create(uint16_t row, uint8_t column, uint16_t rowSpan, uint8_t columnSpan);
  CConnectedLayout() = default;
  CConnectedLayout(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Connected"; }
  CObjRef NewOfSameClass() const override { return Create(row_, column_, rowSpan_, columnSpan_); }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  // The spans as stored.
  uint16_t RowSpan() const { return rowSpan_; }
  uint8_t ColumnSpan() const { return columnSpan_; }

  // The block as used: at least one row and column, and never past the
  // table's last row and column (a file may say otherwise).
  uint16_t GetRowSpan() const override;
  uint16_t GetColumnSpan() const override;
  uint16_t GetBottomRow() const override { return static_cast<uint16_t>(row_ + GetRowSpan() - 1); }
  bool CoversRow(uint16_t row) const override { return row_ <= row && row <= GetBottomRow(); }
  bool CoversColumn(uint8_t column) const override { return column_ <= column && column <= GetLastColumn(); }
  uint16_t GetBlockBottomRow() const override { return GetBottomRow(); }
  bool IsPlainCell() const override { return false; }
  uint16_t IsSpanPart() const override { return 1; }
  // A block's first row does not grow to the block's height.
  int32_t GetDeclaredHeight() const override;

  void SetRowSpan(uint16_t span) override;
  void SetColumnSpan(uint8_t span) override;
  void OnColumnsDeleted(uint8_t first, uint8_t last) override;
  CObjectHandle* TrimColumns(uint8_t first, uint32_t end) override;
  bool ExtendRangeToBlock(CCellRange& range) const override;
  int32_t GetMinimumRowHeight() const override { return ComputeMinimumHeight(GetRowSpan() == 1); }
  bool EndsInThisRow() const override { return GetRowSpan() == 1; }
  int32_t GetBottomMarginInRow(uint16_t row) const override { return row < GetBottomRow() ? 0 : GetBottomMargin(); }

 protected:
  void WriteConnectedFields(CObjectStream& stream);

 private:
  uint16_t rowSpan_ = 1;
  uint8_t columnSpan_ = 1;
};

class CCoveredCellLayout : public CCellLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 29;
  static constexpr uint32_t kTag = RecordTag("HnCL");
  static constexpr int32_t kCoveredMinimumHeight = 235929;
  static CObjRef Create(uint16_t row, uint8_t column, CObjectHandle* covering);
  CCoveredCellLayout() = default;
  CCoveredCellLayout(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  ~CCoveredCellLayout() override;
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(row_, column_, nullptr); }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  // The reference as stored, whatever it names.
  CObjectHandle* Covering() const { return covering_.Get(); }

  // A covered cell shows no content.
  void SetContent(CObjectHandle* content, bool flag) override;
  CObjectHandle* GetContent() const override { return nullptr; }

  // The block's answers come from the covering cell; without one the
  // covered cell answers as a plain cell, with no margins and no border.
  int32_t GetLeftMargin() const override;
  int32_t GetRightMargin() const override;
  int32_t GetTopMargin() const override { return 0; }
  int32_t GetBottomMargin() const override;
  int32_t GetTopInnerMarginFor(CBaseLayout*) const override { return 0; }
  int32_t GetBottomInnerMarginFor(CBaseLayout* requester) const override;
  void GetEffectiveBorder(CBorderSides& border, uint16_t mask) const override;
  // The block's border without its top, and without its bottom above the
  // block's last row.
  void GetInsetBorder(CBorderSides& border) const override;
  const CFill& GetBackground() const override;
  uint16_t IsBorderOverridden() const override;
  uint16_t IsBackgroundOverridden() const override;
  int32_t GetTypeName() const override;
  CObjectHandle* GetStyle() const override;
  uint16_t IsProtected() const override;
  CObjRef GetTabRack() const override;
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

  void OnRowsInserted(uint16_t count, uint16_t endRow, uint8_t column) override;
  void OnRowDeleted(uint16_t row) override;
  CObjectHandle* TrimColumns(uint8_t first, uint32_t end) override;
  bool ExtendRangeToBlock(CCellRange& range) const override;
  CObjectHandle* GetCoveringCell() const override;
  bool EndsInThisRow() const override;
  void SetCoveringCell(CObjectHandle* covering) override;
  int32_t GetCoveredMinimumHeight() const { return kCoveredMinimumHeight; }

  // Only a connected cell covers: a stored reference to anything else
  // (this cell, another covered cell) reads as none, and the rows above
  // are searched for the block instead.
  CConnectedLayout* CoveringCell() const;

 private:
  CConnectedLayout* SearchAbove(bool spanning) const;

  mutable CPinnedObjRef covering_;
};

// The spanning cell of parallel columns: read from files and copied, never
// made new. It has no values or formulas.
class CParallelColumnsConnectedBlock : public CConnectedLayout {
 public:
  static constexpr uint16_t kClassId = 208;
  static constexpr uint32_t kTag = RecordTag("PCCB");
  static CObjRef Create(uint16_t row, uint8_t column, uint16_t rowSpan, uint8_t columnSpan);
  CParallelColumnsConnectedBlock() = default;
  CParallelColumnsConnectedBlock(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(row_, column_, RowSpan(), ColumnSpan()); }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
};

}  // namespace scx

#endif
