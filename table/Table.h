// The content of a table ('Tabl'): what a table layout shows. Rows,
// columns and cells are layouts; the table keeps the counts, the default
// sizes and cell style, index chunks that find rows and columns by number,
// two lookup caches, and the registrations that follow row and column edits
// (tracked cell addresses and table hints).
#ifndef SCX_TABLE_TABLE_H
#define SCX_TABLE_TABLE_H

#include <cstdint>

#include "core/object/ClassRegistry.h"
#include "core/object/LinkedObject.h"
#include "core/object/Notifier.h"
#include "layout/Content.h"
#include "layout/HeapAllocated.h"
#include "table/FormulaTable.h"

namespace scx {

class CBaseLayout;
class CCellLayout;
class CCellRange;
class CFoundry;
class CRowLayout;
class CTableLayout;

// A window of row or column layouts by number: entry i is the layout of
// number first + i, or none. Chunks live only in memory; a table rebuilds
// them on its first lookups after a read.
// Sizes read from a file may be anything: sums wrap in 32 bits, as the
// stored widths do, instead of overflowing.
inline int32_t WrapSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

class CTableIndexChunk : public CLinkedObject, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kMaxEntries = 50;

  uint16_t First() const { return first_; }
  uint16_t Count() const { return count_; }
  uint16_t Capacity() const { return capacity_; }
  bool Covers(uint32_t index) const { return index >= first_ && index < uint32_t{first_} + count_; }
  // None outside the window.
  CObjectHandle* Get(uint32_t index) const { return Covers(index) ? entries_[index - first_] : nullptr; }
  void Set(uint32_t index, CObjectHandle* layout);
  // The last entry that names a layout; none when all are empty.
  CObjectHandle* LastEntry() const;
  CTableIndexChunk* NextChunk() const { return dynamic_cast<CTableIndexChunk*>(NextLinked()); }
  CTableIndexChunk* PreviousChunk() const { return dynamic_cast<CTableIndexChunk*>(Previous()); }
  // Chunks are never written.
  uint16_t Write(CObjectStream&, WriteForm) override { return kStreamOk; }

 protected:
  CTableIndexChunk(uint16_t first, uint16_t capacity) : first_(first), count_(capacity), capacity_(capacity) {}

 private:
  uint16_t first_;
  uint16_t count_;
  uint16_t capacity_;
  CObjectHandle* entries_[kMaxEntries] = {};
};

class CTableRowChunk : public CTableIndexChunk {
 public:
  static constexpr uint16_t kClassId = 33;
  static constexpr uint16_t kEntries = 50;
  explicit CTableRowChunk(uint16_t first) : CTableIndexChunk(first, kEntries) {}
  uint16_t GetClassId() const override { return kClassId; }
};

class CTableColumnChunk : public CTableIndexChunk {
 public:
  static constexpr uint16_t kClassId = 34;
  static constexpr uint16_t kEntries = 30;
  explicit CTableColumnChunk(uint16_t first) : CTableIndexChunk(first, kEntries) {}
  uint16_t GetClassId() const override { return kClassId; }
};

class CTable : public CContent, public CHeapAllocated, public CFormulaTable {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 17;
  static constexpr uint32_t kTag = RecordTag("Tabl");
  static constexpr uint16_t kMaxRows = 8192;
  static constexpr uint16_t kMaxColumns = 255;
  static constexpr int32_t kInitialRowHeight = 943718;
  static constexpr int32_t kInitialColumnWidth = 5756682;
  // The least content extent added to insets (1/20 pt).
  static constexpr int32_t kLeastExtent = 3276;
  // The first format whose record stores the notifier list.
  static constexpr uint16_t kFirstNotifierListFormat = 7;
  enum Option : uint16_t {
    kFlowDownColumnOnly = 0x0001,
    kBackwardFlowFromOwnRow = 0x0004,
  };

  static CObjRef Create() { return CreateHeapObject<CTable>(); }

  CTable();
  CTable(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  ~CTable() override;
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  int HoldsText() const override { return 1; }
  virtual bool IsFootnoteTable() const { return false; }

  // The table layout that shows this table. Not counted: the layout holds
  // the table, and lets go of this reference when it stops showing it.
  CObjectHandle* GetLayout() const { return layout_; }
  CTableLayout* GetTableLayout() const;
  void SetLayout(CObjectHandle* layout);
  void ForgetLayout(CObjectHandle* layout) {
    if (layout == layout_) layout_ = nullptr;
  }
  // The cell style new cells take.
  CObjectHandle* GetCellStyle() const { return cellStyle_.Get(); }
  void SetCellStyle(CObjectHandle* style);
  CBaseLayout* CellStyle() const;
  // The style a cell of the column (or of a block over the columns) takes.
  virtual CObjectHandle* GetCellStyleForColumn(uint8_t) const { return cellStyle_.Get(); }
  virtual CObjectHandle* GetCellStyleForColumns(uint8_t, uint8_t) const { return cellStyle_.Get(); }
  // A new cell of the table's kind.
  virtual CObjRef MakeCellLayout(CFoundry& foundry, uint16_t row, uint8_t column) const;

  // --- Counts and sizes ---
  uint16_t GetRowCount() const override { return rowCount_; }
  uint8_t GetColumnCount() const override { return columnCount_; }
  void SetCounts(uint16_t rows, uint8_t columns);
  int32_t GetDefaultRowHeight() const { return defaultRowHeight_; }
  int32_t GetDefaultColumnWidth() const { return defaultColumnWidth_; }
  // Never below the default cell style's insets plus the least extent.
  void SetDefaultRowHeight(int32_t height);
  void SetDefaultColumnWidth(int32_t width);
  uint16_t GetOptions() const { return options_; }
  void SetOptions(uint16_t options);
  int32_t GetReservedWord() const { return reserved_; }
  int32_t GetColumnWidth(uint8_t column) const;
  // Columns 0 to n - 1.
  int32_t GetColumnsWidth(uint8_t n) const;
  int32_t GetTotalColumnsWidth() const { return GetColumnsWidth(columnCount_); }
  // 0 for a column at or past the count; 1 and nothing else when the width
  // is the one it has; else the column layout is made when missing.
  uint16_t SetColumnWidth(uint8_t column, int32_t width);

  // The default cell style's insets; 0 without one.
  virtual int32_t GetHorizontalInsets() const;
  virtual int32_t GetTopInset() const;
  virtual int32_t GetBottomInset() const;
  virtual int32_t GetLeftInset() const;
  virtual int32_t GetRightInset() const;
  // Common width plus that side's width of the style's border (1 left, 2
  // right, 4 top, 8 bottom) when the side is present and has a style.
  virtual int32_t GetBorderWidth(uint16_t side) const;
  int32_t GetDefaultRowMinHeight() const;
  // The least height of the row: its cells' top and bottom insets plus the
  // least extent, at least the cell style's where cells leave columns
  // uncovered.
  int32_t GetRowMinHeight(uint16_t row);
  int32_t GetDefaultRowContentHeight() const;

  // --- Lookups ---
  // Outside the counts every lookup answers none and makes nothing.
  CRowLayout* GetRow(uint16_t row);
  CRowLayout* GetOrCreateRow(uint16_t row, uint16_t notify);
  CBaseLayout* GetColumn(uint8_t column);
  CBaseLayout* GetOrCreateColumn(uint8_t column);
  // With spanning, a position inside a block answers the block's cell.
  CCellLayout* GetCell(uint16_t row, uint8_t column, bool spanning);
  CCellLayout* GetOrCreateCell(uint16_t row, uint8_t column, bool spanning);
  // How many cell lookups the table has answered: walks are measured by it.
  uint32_t CellLookups() const { return cellLookups_; }
  CCellLayout* GetFirstCellOfRow(uint16_t row);
  // A cell at the row's position (0 first); a new story of the cell's
  // paragraph style when no content is given. None without a table layout.
  CCellLayout* CreateCell(uint16_t row, uint8_t column, CObjectHandle* content, uint32_t position, bool mark);
  // Takes out the table markers of exactly this cell, then the cell.
  void RemoveCell(CCellLayout* cell);
  CCellLayout* FirstCellInRange(const CCellRange& range, bool spanning);
  // Normalises the range and grows it until no block found along its
  // edges reaches out of it.
  void ExpandRangeToSpans(CCellRange& range);
  // The table layout's last row's number; none without rows.
  uint16_t LastRowLayoutNumber() const;

  // A row entered into the table layout takes its chunk entry.
  void EnterRow(CRowLayout& row);
  void EnterColumn(CBaseLayout& column, uint8_t number);
  // Chunks from the row (or column) on are cut off and the caches cleared.
  void DropRowChunksFrom(uint16_t row);
  void DropColumnChunksFrom(uint8_t column);
  void ResetChunksAndCaches();
  // A cell leaving its row is no longer the cell found last.
  void ForgetCachedCell(const CObjectHandle* cell) {
    if (cell && cell == cachedCell_) SetCachedCell(nullptr);
  }
  size_t RowChunkCount() const { return rowChunks_.Count(); }
  CTableIndexChunk* RowChunkAt(size_t i) const { return dynamic_cast<CTableIndexChunk*>(rowChunks_.GetAt(i)); }

  // --- Registrations ---
  CCallbackList* AddressCallbacks() const { return hub_.Callbacks(); }
  CNotifyList& HintNotifiers() { return hub_.Notifiers(); }
  CNotifyList& UnsavedHintNotifiers() { return unsaved_; }

  // The table's text as a new story of the target foundry: the text of
  // each cell in the order the table layout lists rows and cells, a cell
  // a paragraph at least. None when no story can be made.
  CObjRef ConvertToStory(CFoundry& target);

  static CTable* Of(CObjectHandle* handle);

 private:
  CTableIndexChunk* FindChunk(CObjectList& list, uint32_t index, CTableIndexChunk* cached) const;
  CTableIndexChunk* FindOrBuildRowChunk(uint16_t row);
  CTableIndexChunk* FindOrBuildColumnChunk(uint8_t column);
  void BuildRowChunks(uint16_t row);
  void BuildColumnChunks(uint8_t column);
  void SetCachedCell(CObjectHandle* cell);
  void SetCachedRowChunk(CTableIndexChunk* chunk);
  CObjectOwner* ChunkOwner() const;

  uint16_t rowCount_ = 0;
  uint8_t columnCount_ = 0;
  int32_t defaultRowHeight_ = kInitialRowHeight;
  int32_t defaultColumnWidth_ = kInitialColumnWidth;
  int32_t reserved_ = 0;
  uint16_t options_ = 2;
  CObjectList rowChunks_;
  CTableIndexChunk* cachedRowChunk_ = nullptr;
  CObjectList columnChunks_;
  CObjectHandle* cachedCell_ = nullptr;
  CObjectHandle* layout_ = nullptr;
  CPinnedObjRef cellStyle_;
  CNotifyHub hub_;
  CNotifyList unsaved_;
  uint32_t cellLookups_ = 0;
};

// Binds the reading creators of the table records ('Tabl', 'TbLy',
// 'THnt', 'CnHt', 'CelL', 'STbL', 'SuTb') and of the formula records; the
// engine's start-up calls it.
void BindTableReadingCreators();

}  // namespace scx

#endif
