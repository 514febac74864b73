// The layouts table and cell styles are made of: super-table layouts
// ('STbL', table styles; 'SPCL' and 'SGLS' for parallel columns and
// glossaries), cell layouts ('CelL', cell and column styles) and footnote
// cell layouts ('FnCL').
#ifndef SCX_LAYOUT_TABLESTYLELAYOUTS_H
#define SCX_LAYOUT_TABLESTYLELAYOUTS_H

#include <cstdint>
#include <string>

#include "core/object/ClassRegistry.h"
#include "layout/HeapAllocated.h"
#include "layout/StyledLayout.h"

namespace scx {

class CCellRange;
class CTable;

class CSuperTableLayout : public CStyledLayout {
 public:
  static constexpr uint16_t kClassId = 109;
  static constexpr uint32_t kTag = RecordTag("STbL");
  static CObjRef Create() { return CreateLayout<CSuperTableLayout>(); }
  CSuperTableLayout() = default;
  // The placeable section, then u16 0.
  CSuperTableLayout(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "SuperTable"; }
  CObjRef NewOfSameClass() const override { return Create(); }
  // A row of the table it holds was tied to the next (or let go).
  virtual void OnHeadingRowChanged(uint16_t /*row*/, uint16_t /*tied*/) {}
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
  static constexpr uint32_t kTag = RecordTag("CelL");
  static CObjRef Create(uint16_t row = 0, uint8_t column = 0);
  CCellLayout() = default;
  CCellLayout(CObjectStream& stream, CObjectHandle& handle);
  ~CCellLayout() override;
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Cell"; }
  CObjRef NewOfSameClass() const override { return Create(row_, column_); }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  uint16_t IsCell() const override { return 1; }
  uint16_t IsBoundingLayout() const override { return 1; }
  uint16_t Row() const { return row_; }
  uint8_t Column() const { return column_; }
  void SetCell(uint16_t row, uint8_t column) {
    row_ = row;
    column_ = column;
  }

  // The cell interface: what a plain cell answers; cells that span a block
  // answer for the block.
  uint16_t GetRowNumber() const override { return row_; }
  uint16_t GetColumnNumber() const override { return column_; }
  uint16_t GetRowSpan() const override { return 1; }
  uint16_t GetColumnSpan() const override { return 1; }
  virtual uint16_t GetBottomRow() const { return row_; }
  virtual bool CoversRow(uint16_t row) const { return row == row_; }
  virtual bool CoversColumn(uint8_t column) const { return column == column_; }
  virtual uint16_t GetBlockTopRow() const { return row_; }
  virtual uint16_t GetBlockBottomRow() const { return row_; }
  // The cell a lookup with spanning answers for this position.
  virtual CObjectHandle* GetBlockCell() const { return Handle(); }
  virtual bool IsPlainCell() const { return true; }
  uint16_t IsSpanPart() const override { return 0; }

  // Row and column edits reach the spans through these; a plain cell
  // spans nothing and answers for itself.
  virtual void SetRowSpan(uint16_t) {}
  virtual void SetColumnSpan(uint8_t) {}
  virtual void OnRowsInserted(uint16_t /*count*/, uint16_t /*endRow*/, uint8_t /*column*/) {}
  virtual void OnRowDeleted(uint16_t /*row*/) {}
  virtual void OnColumnsDeleted(uint8_t /*first*/, uint8_t /*last*/) {}
  // For deleted columns first to end - 1: the cell that stands for this
  // one afterwards.
  virtual CObjectHandle* TrimColumns(uint8_t /*first*/, uint32_t /*end*/) { return Handle(); }
  // Grows the range to the whole block; true when a corner moved.
  virtual bool ExtendRangeToBlock(CCellRange&) const { return false; }
  virtual int32_t GetMinimumRowHeight() const { return ComputeMinimumHeight(true); }
  virtual CObjectHandle* GetCoveringCell() const { return Handle(); }
  virtual bool EndsInThisRow() const { return true; }
  virtual void SetCoveringCell(CObjectHandle*) {}
  virtual int32_t GetBottomMarginInRow(uint16_t) const { return GetBottomMargin(); }
  // For deleted rows first to end - 1 of the table: a cell whose top rows
  // go and not all of them is made again at row end with the rows left,
  // taking its content; the answer is that cell, else this one. The
  // trimmed cell is left to the caller.
  CObjectHandle* TrimRows(uint16_t first, uint32_t end, CTable& table);
  // Any override bit set, or a style other than its column's in its table.
  bool DiffersFromTableDefault() const;
  // This cell's settings into the target, which keeps its row and column.
  void CopyContentsKeepingPosition(CObjectOwner& foundry, CLayoutCopyMap& map, CCellLayout& target);
  uint8_t GetLastColumn() const { return static_cast<uint8_t>(column_ + GetColumnSpan() - 1); }
  static CCellLayout* Of(CObjectHandle* handle) {
    return handle ? dynamic_cast<CCellLayout*>(handle->GetObject()) : nullptr;
  }

  // The formula operations answer nothing until the cell reaches its
  // table's formulas.
  using CStyledLayout::GetFormulaText;
  uint16_t GetFormulaText(char* buffer) const {
    if (buffer) buffer[0] = 0;
    return 0;
  }

  // Row first: (2, 5) comes before (3, 0). Any other layout is after.
  uint16_t IsBefore(CBaseLayout* other) override;

  // The table layout (the row's parent) and the table it shows; none
  // outside a table.
  CObjectHandle* GetTableLayoutHandle() const;
  CObjectHandle* GetTableFrameHandle() const;
  CObjectHandle* GetTableHandle() const;

  // The width of the columns the cell covers and the height of its row;
  // 0 outside a table.
  void GetSize(int32_t* width, int32_t* height) const override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  // The row's default content height with the cell's top (and with the
  // bottom side, bottom) border half and inset; 3.6 pt outside a table.
  int32_t ComputeMinimumHeight(bool withBottom) const;
  static constexpr int32_t kLeastHeight = 235929;

  // The stored value kind, whatever the override says.
  uint16_t GetValueKind() const { return valueKind_; }
  void SetValueKind(uint16_t kind) {
    BeforeModify();
    valueKind_ = kind;
  }

  // The cell's own numeric format, value kind and cell lines while their
  // override bits are set; else the style's; else the shared defaults.
  // Setters do nothing on a protected cell.
  const CNumericFormat* GetNumericFormat() const override;
  void SetNumericFormat(const CNumericFormat& format) override;
  const uint16_t& GetCellValueKind() const override;
  void SetCellValueKind(uint16_t kind) override;
  const CBorderSides& GetCellLines() const override;
  // Kept with every side present and no colour chain.
  void SetCellLines(const CBorderSides& lines) override;
  CObjectHandle* NumericFormatPiece() const { return numericFormat_.Get(); }
  CObjectHandle* CellLinesPiece() const { return cellLines_.Get(); }

  void CountReferences(CRecountWorkList& work) override;
  // A numeric-format override without a piece is a finding; repair clears
  // the override.
  int CheckIntegrity(std::string* report, IntegrityRepair repair) override;
  void CopyContentsTo(CObjectOwner& foundry, CLayoutCopyMap& map, CBaseLayout& target, uint16_t a, uint16_t b,
                      uint16_t c) override;

 protected:
  // The cell's fields from the styled part to their closing u16 0, which
  // the cells that span write before their own.
  void WriteCellFields(CObjectStream& stream);
  void WriteOwnOldEntries(CObjectStream& stream) override;
  bool ReadOwnOldEntry(CObjectStream& stream, uint32_t tag) override;

  uint16_t row_ = 0;
  uint8_t column_ = 0;

 private:
  // A cell whose border override is set keeps cell lines of its own.
  void EnsureCellLinesPiece();
  const CNumericFormat* OwnNumericFormat() const;
  const CBorderSides* OwnCellLines() const;
  // The first answer of the cell and its styles in turn: own answers of
  // cells, the whole answer of a style that is no cell; none past the end.
  template <typename Answer, typename Own, typename Other>
  Answer FromStyleChain(Own own, Other other) const;

  mutable CObjectHandle* table_ = nullptr;
  uint16_t valueKind_ = 0;
  // Pieces of the document's pool; none until set.
  CPinnedObjRef numericFormat_;
  CPinnedObjRef cellLines_;
};

class CFootnoteCellLayout : public CCellLayout {
 public:
  static constexpr uint16_t kClassId = 61;
  static CObjRef Create(uint16_t row = 0, uint8_t column = 0);
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "FootnoteCell"; }
  CObjRef NewOfSameClass() const override { return Create(row_, column_); }
};

}  // namespace scx

#endif
