// A table's formula registry: the sparse copy of its computed contents, as
// row lists in ascending row order, each holding the cells of its row that
// have a value or a formula in ascending column order. It also keeps, in
// memory only, an index of which formulas name which cells, so that a
// change reaches every formula that depends on it.
#ifndef SCX_TABLE_FORMULAREGISTRY_H
#define SCX_TABLE_FORMULAREGISTRY_H

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/object/TreeObject.h"
#include "layout/HeapAllocated.h"
#include "table/CellData.h"
#include "table/FormulaByteCode.h"
#include "table/FormulaReferences.h"
#include "table/FormulaTable.h"

namespace scx {

class CFormulaRegistry;
class CFormulaTable;

// The cells of one row ('RLst'): its children in column order, and by
// column a slot up to the last one used.
class CFormulaRefList : public CTreeObject, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 76;
  static constexpr uint32_t kTag = RecordTag("RLst");
  using Cells = std::vector<CCellData*>;

  explicit CFormulaRefList(uint16_t row) : row_(row) {}
  CFormulaRefList(CObjectStream& stream, CObjectHandle& handle);
  static CObjRef Create(uint16_t row) { return CreateHeapObject<CFormulaRefList>(row); }
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  static CFormulaRefList* Of(CObjectHandle* handle);

  uint16_t Row() const { return row_; }
  void SetRow(uint16_t row);
  CFormulaRegistry* Registry() const { return registry_; }
  void SetRegistry(CFormulaRegistry* registry) { registry_ = registry; }
  CCellData* Find(uint8_t column) const { return column < cells_.size() ? cells_[column] : nullptr; }
  // The cells from the first column to the last, in column order.
  template <typename F>
  void ForEachCell(uint8_t first, uint8_t last, F&& f) const {
    for (size_t c = first; c <= last && c < cells_.size(); ++c) {
      if (cells_[c]) f(*cells_[c]);
    }
  }
  template <typename F>
  void ForEachCell(F&& f) const {
    ForEachCell(0, 0xFF, f);
  }
  bool Empty() const { return cells_.empty(); }
  // Puts a new cell at its column (a free one), among the children in
  // column order.
  void InsertCell(CCellData& cell);
  // Puts a cell in the place of the one at its column.
  void ReplaceCell(CCellData& old, CCellData& cell);
  // Takes a cell out; it goes when nothing else holds it.
  void RemoveCell(CCellData& cell);
  // After the columns moved or a read: the slots again from the children,
  // those at or past the column limit left out.
  void RebuildSlots(uint8_t columnLimit = kNoTableColumn);

 private:
  void Trim();

  CFormulaRegistry* registry_ = nullptr;
  uint16_t row_;
  Cells cells_;
};

// A row or column edit of the table, as the formulas see it.
enum class TableEditKind : uint8_t { kInsertRows, kDeleteRows, kInsertColumns, kDeleteColumns };

// The registry of a table ('Fdlr'): its children are the row lists.
class CFormulaRegistry : public CTreeObject, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 75;
  static constexpr uint32_t kTag = RecordTag("Fdlr");
  using RowLists = std::map<uint16_t, CFormulaRefList*>;
  static constexpr uint8_t kMarkFlag = 0x01;

  explicit CFormulaRegistry(const CFormulaTable& table) : table_(&table) {}
  CFormulaRegistry(CObjectStream& stream, CObjectHandle& handle);
  ~CFormulaRegistry() override;
  CFormulaRegistry(const CFormulaRegistry&) = delete;
  CFormulaRegistry& operator=(const CFormulaRegistry&) = delete;
  static CObjRef Create(const CFormulaTable& table) { return CreateHeapObject<CFormulaRegistry>(table); }
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  static CFormulaRegistry* Of(CObjectHandle* handle);

  // A registry read from a file takes its rows and cells from its children
  // once: rows in ascending order and cells in ascending columns, each
  // once; a child out of order, repeated or of another class is left out
  // of the engine's view. False when its table is none.
  bool AttachAfterRead();
  bool Attached() const { return table_ != nullptr; }
  // A row list or cell read from a file is held by the registry while the
  // engine names it, as counts read from a file are not trusted; the hold
  // goes when the engine lets the object go.
  void DropHold(CObjectHandle* handle);

  const CFormulaTable& Table() const { return *table_; }
  const RowLists& GetRowLists() const { return rows_; }

  CFormulaRefList* FindRowList(uint16_t row) const;
  CCellData* FindCell(CFormulaAddress address) const;
  CFormulaRecord* FindFormula(CFormulaAddress address) const;
  bool HasFormula(CFormulaAddress address) const { return FindFormula(address) != nullptr; }
  // The first cell inside the rectangle, row by row.
  CCellData* FindFirstCellIn(CFormulaAddress first, CFormulaAddress last) const;
  CCellData* FindOrCreateCell(CFormulaAddress address);
  // A plain cell at the address is replaced by a formula record that takes
  // over its value and links.
  CFormulaRecord* FindOrCreateFormula(CFormulaAddress address);
  CCellData* SetCellNumber(CFormulaAddress address, double number);
  // Copies the cell to an address of a registry (this one or another): a
  // formula keeps its relative references, which then name the cells at
  // the same distance, those outside the target table marked invalid, and
  // is evaluated there. 0 when the cell has no data.
  uint16_t CopyCell(CFormulaAddress address, CFormulaRegistry& target, CFormulaAddress to);
  void SetFormulaFlag(CFormulaAddress address, bool on);
  bool GetFormulaFlag(CFormulaAddress address) const;
  void SetMarkFlag(bool on) { flags_ = on ? (flags_ | kMarkFlag) : (flags_ & ~kMarkFlag); }
  uint8_t Flags() const { return flags_; }
  // The cells inside a rectangle, row by row.
  template <typename F>
  void ForEachCellIn(CFormulaAddress first, CFormulaAddress last, F&& f) const {
    for (auto it = rows_.lower_bound(first.row); it != rows_.end() && it->first <= last.row; ++it)
      it->second->ForEachCell(first.column, last.column, f);
  }
  // Every formula record, in reading order.
  std::vector<CFormulaRecord*> Formulas() const;

  // The dependency index. A formula is indexed under every cell it names,
  // alone, in a range or inside an argument; ranges are kept whole.
  void IndexFormula(CFormulaRecord& record);
  void UnindexFormula(CFormulaRecord& record);
  void RebuildIndex();
  // The formulas that depend on the cell directly: those its stored chain
  // names and those the index finds, each once.
  void DirectDependents(CFormulaAddress address, std::vector<CFormulaRecord*>& out) const;
  // The same for a cell of this registry, found already.
  void DirectDependents(const CCellData& cell, std::vector<CFormulaRecord*>& out) const;

  // After the table inserted or deleted rows or columns: moves the row
  // lists and cells, drops those of deleted rows and columns, adjusts every
  // formula's references and recalculates the table.
  void AdjustForTableEdit(TableEditKind kind, uint16_t first, uint16_t count);

 private:
  struct RangeEntry {
    CFormulaRecord* record;
    CFormulaAddress first;
    CFormulaAddress last;
  };
  static uint32_t Key(CFormulaAddress a) { return static_cast<uint32_t>(a.row) << 8 | a.column; }
  std::vector<CFormulaRecord*>& NamedBy(uint32_t key);
  const std::vector<CFormulaRecord*>* FindNamedBy(CFormulaAddress address) const;
  CFormulaRefList* FindOrCreateRowList(uint16_t row);

  void CollectDependents(const CCellData* cell, CFormulaAddress address, std::vector<CFormulaRecord*>& out) const;
  void ForgetCell(CCellData& cell);

  const CFormulaTable* table_ = nullptr;
  CObjectHandle* storedTable_ = nullptr;
  std::unordered_map<CObjectHandle*, CObjRef> holds_;
  RowLists rows_;
  // The row list found last; row lists go only in table edits.
  mutable CFormulaRefList* cachedRow_ = nullptr;
  uint8_t flags_ = 1;
  // By row, then column: the formulas naming the cell.
  std::vector<std::vector<std::vector<CFormulaRecord*>>> namedBy_;
  std::unordered_map<const CFormulaRecord*, std::vector<uint32_t>> names_;
  std::vector<RangeEntry> ranges_;
};

}  // namespace scx

#endif
