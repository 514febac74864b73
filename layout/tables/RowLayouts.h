// Table rows: a row layout ('RowL') holds the cells of one row of a table
// layout; a row heading ('RoHL') stands for a row of the main table in a
// table heading. A row keeps its index, its own height and its cells in
// column order, with the cell found last to start the next search from.
#ifndef SCX_LAYOUT_ROWLAYOUTS_H
#define SCX_LAYOUT_ROWLAYOUTS_H

#include <cstdint>
#include <string>

#include "core/object/ClassRegistry.h"
#include "layout/BaseLayout.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CCellLayout;
class CTable;
class CTableLayout;

class CRowLayout : public CLayoutRecordBase, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 32;
  static constexpr uint32_t kTag = RecordTag("RowL");
  // The index of a row made for no row.
  static constexpr uint16_t kNoRow = 8192;
  static constexpr int32_t kNoHeight = -1;
  static constexpr int32_t kNoEdgeWidth = -1;
  static constexpr int32_t kExtentAfterRead = 2147483647;
  // Override bit of the row's own height.
  static constexpr int kSizeOverride = 1;
  // State bits.
  static constexpr uint8_t kMarked = 0x1;
  static constexpr uint8_t kMeasured = 0x2;
  static constexpr uint8_t kCountValid = 0x4;

  // A row of the index with its own height (-1: none) and the two flags:
  // the first makes its height follow its content, the second sets option
  // bit 0. Every new row keeps option bit 6 set.
  static CObjRef Create(uint16_t index = kNoRow, int32_t height = kNoHeight, bool followsContent = false,
                        bool second = false);
  CRowLayout() = default;
  CRowLayout(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Row"; }
  CObjRef NewOfSameClass() const override { return Create(index_, height_, false, false); }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int CheckIntegrity(std::string* report, IntegrityRepair repair) override;
  void CopyContentsTo(CObjectOwner& foundry, CLayoutCopyMap& map, CBaseLayout& target, uint16_t a, uint16_t b,
                      uint16_t c) override;

  uint16_t IsRow() const override { return 1; }
  uint16_t IsTableLike() const override { return 1; }
  uint16_t ShowsStoryOrNothing() const override { return 0; }
  uint16_t IsEmptyLayout() const override;
  uint16_t Index() const { return index_; }
  int32_t OwnHeight() const { return height_; }
  uint16_t GetRowNumber() const override { return index_; }
  // Renumbers the row and every cell in it.
  void SetIndex(uint16_t index);
  // An inserted row takes the source row's settings and, at each column
  // where the source has a cell other than the table's default, that
  // cell's settings; it keeps its own index.
  void CopyRowFormatFrom(CRowLayout& source);

  // --- Heights ---
  void GetSize(int32_t* width, int32_t* height) const override;
  int32_t GetWidth() const override { return GetDefaultWidth(); }
  int32_t GetHeight() const override;
  void SetHeight(int32_t height) override;
  int32_t GetDeclaredHeight() const override;
  void SetDeclaredHeight(int32_t height) override;
  // The height follows the content with bit 1 or bit 5 of the side bits.
  uint16_t HasAnySideFlag() const override { return GetSideBits1() || GetSideBits0(); }
  uint16_t GetSideBits0() const override { return (SideBits() >> 1) & 1u; }
  uint16_t GetSideBits1() const override { return (SideBits() >> 5) & 1u; }
  // The row's own height goes when its height starts following something.
  void SetSideBits4() override;
  void SetSideBits5(int32_t hookArg = 0) override;
  uint16_t GetOptionBit0() const override;
  // Ties the row to the next, with every row a block of it reaches; the
  // super table layout that holds the table hears of each.
  void SetOptionBit7(uint16_t on) override;
  void OnStyleBordersChanged() override;

  // --- The row interface ---
  virtual int32_t GetDefaultHeight() const;
  virtual uint16_t GetIndex() const { return index_; }
  virtual int32_t GetDefaultWidth() const { return 0; }
  virtual CTable* GetTable() const;
  virtual void AdoptCellContents();
  virtual bool IsCountValid() const { return (state_ & kCountValid) != 0; }
  virtual void SetCountValid(bool valid);
  virtual uint8_t GetCount() const { return count_; }
  virtual void IncrementCount();
  virtual void DecrementCount();
  virtual void SetExtent(int32_t extent);
  virtual int32_t GetExtent() const { return extent_; }
  virtual bool IsMeasured() const { return (state_ & kMeasured) != 0; }
  virtual int32_t ForgetMeasurements();
  virtual bool IsMarked() const { return (state_ & kMarked) != 0; }
  virtual void Mark();
  virtual void Unmark();
  virtual CObjectHandle* GetFirstCellRef() const;
  virtual CObjectHandle* GetLastCellRef() const;
  virtual void OnRowEmptied() {}
  uint8_t StateBits() const { return state_; }
  // The kept edge widths; -1 until measured.
  int32_t CachedTopEdgeWidth() const { return topEdge_; }
  int32_t CachedBottomEdgeWidth() const { return bottomEdge_; }

  // The table layout (the parent) and its measures of the row.
  CTableLayout* GetTableLayout() const;
  // The largest top and bottom effective border widths along the row,
  // kept until the measurements are forgotten.
  void GetEdgeWidths(int32_t* top, int32_t* bottom);
  // The largest top and bottom insets of the row's cells, with the table's
  // defaults where the cells leave columns uncovered.
  void GetRowInsets(int32_t* top, int32_t* bottom) const;
  // The column spans of the row's cells added up.
  uint32_t CoveredColumns() const;

  // Cells by column: cells stand in ascending column order. With spanning
  // a cell matches when it covers the column, and the answer is its block
  // cell. The search starts at the nearest of the first, the cached and
  // the last cell.
  CCellLayout* FindCellByColumn(uint8_t column, bool spanning);
  // The last cell whose column is below the given one; none.
  CCellLayout* FindInsertionPoint(uint8_t column);
  CCellLayout* FirstCell() const;
  CCellLayout* LastCell() const;
  // The first cell that meets the columns from min(a, b) to max(a, b):
  // with spanning any of its columns counts, else its first one.
  CCellLayout* FirstCellInColumns(uint8_t a, uint8_t b, bool spanning) const;
  // The block cell of the last cell starting in those columns; none.
  CCellLayout* LastCellInColumns(uint8_t a, uint8_t b) const;
  // The table removes every cell starting in the columns.
  void RemoveCellsInColumns(uint8_t first, uint8_t last);
  // Cells go in by column; a neighbour given puts the cell after it.
  void InsertChild(CBaseLayout* child, CBaseLayout* neighbour, bool before, uint16_t invalidateArg) override;
  void ClearCellCache();
  void ClearCellCacheIf(const CCellLayout* cell);
  CObjectHandle* CachedCell() const { return cachedCell_; }

 protected:
  void SetRow(uint16_t index, int32_t height, bool followsContent, bool second);
  void ApplyRowDefaults();
  void ReadRowFields(CObjectStream& stream);
  void WriteRowFields(CObjectStream& stream);

 private:
  // Removes a cell that failed the check, and forgets it as the cached one.
  void RemoveFaultyCell(CCellLayout* cell);
  bool HasCoveringCellAbove(const CCellLayout& covered) const;

  uint16_t index_ = kNoRow;
  int32_t height_ = kNoHeight;
  uint8_t count_ = 0;
  int32_t extent_ = 0;
  uint8_t state_ = 0;
  CObjectHandle* cachedCell_ = nullptr;
  int32_t topEdge_ = kNoEdgeWidth;
  int32_t bottomEdge_ = kNoEdgeWidth;
};

class CRowHeadingLayout : public CRowLayout {
 public:
  static constexpr uint16_t kClassId = 118;
  static constexpr uint32_t kTag = RecordTag("RoHL");
  static CObjRef Create();
  CRowHeadingLayout() = default;
  CRowHeadingLayout(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int CheckIntegrity(std::string* report, IntegrityRepair repair) override;
  void CopyContentsTo(CObjectOwner& foundry, CLayoutCopyMap& map, CBaseLayout& target, uint16_t a, uint16_t b,
                      uint16_t c) override;

  uint16_t GetOptionBit0() const override { return 0; }
  uint16_t HasAnySideFlag() const override;
  uint16_t GetSideBits0() const override;
  uint16_t GetSideBits1() const override;
  uint16_t GetIndex() const override;
  CTable* GetTable() const override;
  void AdoptCellContents() override {}
  bool IsCountValid() const override;
  void SetCountValid(bool valid) override;
  uint8_t GetCount() const override;
  void IncrementCount() override;
  void DecrementCount() override;
  void SetExtent(int32_t extent) override;
  int32_t GetExtent() const override;
  bool IsMeasured() const override;
  int32_t ForgetMeasurements() override;
  bool IsMarked() const override;
  void Mark() override;
  void Unmark() override;
  CObjectHandle* GetFirstCellRef() const override;
  CObjectHandle* GetLastCellRef() const override;

  // The row this heading row stands for: only a row layout, never this
  // one; none otherwise.
  CRowLayout* ReferencedRow() const;
  CObjectHandle* ReferencedRowHandle() const { return ReferencedRow() ? referencedRow_ : nullptr; }
  uint16_t CachedIndex() const { return cachedIndex_; }
  void SetReferencedRow(CObjectHandle* row);
  // The other heading row takes the row of its own table that has the
  // index of this one's row.
  void RetargetTo(CRowHeadingLayout& other) const;
  void ShiftCachedIndex(uint16_t from, int32_t delta);

 private:
  CObjectHandle* referencedRow_ = nullptr;
  uint16_t cachedIndex_ = kNoRow;
};

// Binds the reading creators of the row, cell-span, column and
// parallel-columns records; the engine's start-up calls it.
void BindRowAndColumnReadingCreators();

}  // namespace scx

#endif
