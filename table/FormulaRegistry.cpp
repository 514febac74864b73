#include "table/FormulaRegistry.h"

#include <algorithm>

#include "table/FormulaRecalculation.h"
#include "table/FormulaTable.h"

namespace scx {

std::unique_ptr<CCellData>& CFormulaRefList::Slot(uint8_t column) {
  if (column >= cells_.size()) cells_.resize(static_cast<size_t>(column) + 1);
  return cells_[column];
}

void CFormulaRefList::PutCell(std::unique_ptr<CCellData> cell) {
  cell->SetRowList(this);
  Slot(cell->Column()) = std::move(cell);
}

void CFormulaRefList::Trim() {
  while (!cells_.empty() && !cells_.back()) cells_.pop_back();
}

CFormulaRegistry::~CFormulaRegistry() = default;

CFormulaRefList* CFormulaRegistry::FindRowList(uint16_t row) const {
  if (cachedRow_ && cachedRow_->Row() == row) return cachedRow_;
  auto it = rows_.find(row);
  if (it == rows_.end()) return nullptr;
  cachedRow_ = it->second.get();
  return cachedRow_;
}

CCellData* CFormulaRegistry::FindCell(CFormulaAddress address) const {
  CFormulaRefList* list = FindRowList(address.row);
  return list ? list->Find(address.column) : nullptr;
}

CFormulaRecord* CFormulaRegistry::FindFormula(CFormulaAddress address) const {
  CCellData* cell = FindCell(address);
  return cell && cell->IsFormula() ? static_cast<CFormulaRecord*>(cell) : nullptr;
}

CCellData* CFormulaRegistry::FindFirstCellIn(CFormulaAddress first, CFormulaAddress last) const {
  CCellData* found = nullptr;
  ForEachCellIn(first, last, [&](CCellData& cell) {
    if (!found) found = &cell;
  });
  return found;
}

CFormulaRefList* CFormulaRegistry::FindOrCreateRowList(uint16_t row) {
  auto& slot = rows_[row];
  if (!slot) slot = std::make_unique<CFormulaRefList>(this, row);
  return slot.get();
}

CCellData* CFormulaRegistry::FindOrCreateCell(CFormulaAddress address) {
  CFormulaRefList* list = FindOrCreateRowList(address.row);
  auto& slot = list->Slot(address.column);
  if (!slot) {
    slot = std::make_unique<CCellData>(address.column);
    slot->SetRowList(list);
  }
  return slot.get();
}

CFormulaRecord* CFormulaRegistry::FindOrCreateFormula(CFormulaAddress address) {
  CFormulaRefList* list = FindOrCreateRowList(address.row);
  auto& slot = list->Slot(address.column);
  if (slot && slot->IsFormula()) return static_cast<CFormulaRecord*>(slot.get());
  auto record = std::make_unique<CFormulaRecord>(address.column);
  record->SetRowList(list);
  if (slot) {
    // The formula takes the plain cell's place and its dependency links.
    record->TakeOver(*slot);
    ForgetCell(*slot);
  }
  slot = std::move(record);
  return static_cast<CFormulaRecord*>(slot.get());
}

CCellData* CFormulaRegistry::SetCellNumber(CFormulaAddress address, double number) {
  CCellData* cell = FindOrCreateCell(address);
  if (cell) cell->SetNumber(number);
  return cell;
}

uint16_t CFormulaRegistry::CopyCell(CFormulaAddress address, CFormulaRegistry& target, CFormulaAddress to) {
  CCellData* source = FindCell(address);
  if (!source) return 0;
  if (!source->IsFormula()) {
    CCellData* copy = target.FindOrCreateCell(to);
    if (!copy || copy == source) return 1;
    copy->SetCellFlags(source->CellFlags());
    if (source->Value()) copy->SetValue(source->Value()->CopyForCell(nullptr));
    return 1;
  }
  auto* formula = static_cast<CFormulaRecord*>(source);
  CFormulaCode code = formula->ByteCode();
  uint8_t cellFlags = formula->CellFlags();
  uint8_t state = formula->StateFlags();
  CFormulaRecord* copy = target.FindOrCreateFormula(to);
  if (!copy) return 0;
  if (copy == formula) return 1;
  copy->SetCellFlags(cellFlags);
  copy->SetStateFlags(state);
  copy->SetInvalidMark(false);
  if (!code.empty()) {
    RecheckFormulaReferences(code, 2, FormulaCodeEnd(code), to, target.Table().GetRowCount(),
                             target.Table().GetColumnCount());
  }
  copy->SetByteCode(std::move(code));
  target.IndexFormula(*copy);
  if (copy->HasByteCode()) EvaluateAndRecalculate(target, *copy);
  return 1;
}

void CFormulaRegistry::SetFormulaFlag(CFormulaAddress address, bool on) {
  if (CFormulaRecord* record = FindFormula(address)) record->SetInvalidMark(on);
}

bool CFormulaRegistry::GetFormulaFlag(CFormulaAddress address) const {
  CFormulaRecord* record = FindFormula(address);
  return record && record->IsInvalid();
}

std::vector<CFormulaRecord*> CFormulaRegistry::Formulas() const {
  std::vector<CFormulaRecord*> out;
  for (auto& [row, list] : rows_) {
    list->ForEachCell([&](CCellData& cell) {
      if (cell.IsFormula()) out.push_back(static_cast<CFormulaRecord*>(&cell));
    });
  }
  return out;
}

void CFormulaRegistry::IndexFormula(CFormulaRecord& record) {
  UnindexFormula(record);
  if (!record.HasByteCode()) return;
  CReferencedCells named;
  CollectReferencedCells(record.ByteCode(), 2, FormulaCodeEnd(record.ByteCode()), record.Address(), named);
  std::vector<uint32_t>& keys = names_[&record];
  for (CFormulaAddress cell : named.cells) {
    uint32_t key = Key(cell);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    NamedBy(key).push_back(&record);
  }
  for (auto& [first, last] : named.ranges) ranges_.push_back({&record, first, last});
}

std::vector<CFormulaRecord*>& CFormulaRegistry::NamedBy(uint32_t key) {
  size_t row = key >> 8;
  size_t column = key & 0xFF;
  if (row >= namedBy_.size()) namedBy_.resize(row + 1);
  auto& columns = namedBy_[row];
  if (column >= columns.size()) columns.resize(column + 1);
  return columns[column];
}

const std::vector<CFormulaRecord*>* CFormulaRegistry::FindNamedBy(CFormulaAddress address) const {
  if (address.row >= namedBy_.size()) return nullptr;
  const auto& columns = namedBy_[address.row];
  return address.column < columns.size() ? &columns[address.column] : nullptr;
}

void CFormulaRegistry::UnindexFormula(CFormulaRecord& record) {
  auto it = names_.find(&record);
  if (it != names_.end()) {
    for (uint32_t key : it->second) {
      auto& list = NamedBy(key);
      list.erase(std::remove(list.begin(), list.end(), &record), list.end());
    }
    names_.erase(it);
  }
  std::erase_if(ranges_, [&](const RangeEntry& e) { return e.record == &record; });
}

void CFormulaRegistry::RebuildIndex() {
  namedBy_.clear();
  names_.clear();
  ranges_.clear();
  for (CFormulaRecord* record : Formulas()) IndexFormula(*record);
}

void CFormulaRegistry::DirectDependents(CFormulaAddress address, std::vector<CFormulaRecord*>& out) const {
  CollectDependents(FindCell(address), address, out);
}

void CFormulaRegistry::DirectDependents(const CCellData& cell, std::vector<CFormulaRecord*>& out) const {
  CollectDependents(&cell, cell.Address(), out);
}

void CFormulaRegistry::CollectDependents(const CCellData* cell, CFormulaAddress address,
                                         std::vector<CFormulaRecord*>& out) const {
  size_t from = out.size();
  auto add = [&](CFormulaRecord* record) {
    if (std::find(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), record) == out.end())
      out.push_back(record);
  };
  if (cell) {
    for (const CFormulaDependent& link : cell->DependencyLinks()) {
      CCellData* dependent = CCellData::FromHandle(link.dependent);
      if (!dependent || dependent->Registry() != this || !dependent->IsFormula()) continue;
      add(static_cast<CFormulaRecord*>(dependent));
    }
  }
  if (const std::vector<CFormulaRecord*>* named = FindNamedBy(address)) {
    for (CFormulaRecord* record : *named) add(record);
  }
  for (const RangeEntry& e : ranges_) {
    if (address.row >= e.first.row && address.row <= e.last.row && address.column >= e.first.column &&
        address.column <= e.last.column)
      add(e.record);
  }
}

void CFormulaRegistry::ForgetCell(CCellData& cell) {
  if (cell.IsFormula()) UnindexFormula(static_cast<CFormulaRecord&>(cell));
}

void CFormulaRegistry::AdjustForTableEdit(TableEditKind kind, uint16_t first, uint16_t count) {
  if (count == 0) return;
  cachedRow_ = nullptr;
  bool rows = kind == TableEditKind::kInsertRows || kind == TableEditKind::kDeleteRows;
  bool isDelete = kind == TableEditKind::kDeleteRows || kind == TableEditKind::kDeleteColumns;
  uint32_t end = static_cast<uint32_t>(first) + count;
  if (rows) {
    RowLists moved;
    for (auto& [row, list] : rows_) {
      uint32_t target = row;
      if (isDelete) {
        if (row >= first && row < end) {
          list->ForEachCell([&](CCellData& cell) { ForgetCell(cell); });
          continue;
        }
        if (row >= end) target = row - count;
      } else if (row >= first) {
        target = row + count;
      }
      if (target >= kNoTableRow) {
        list->ForEachCell([&](CCellData& cell) { ForgetCell(cell); });
        continue;
      }
      list->SetRow(static_cast<uint16_t>(target));
      moved[static_cast<uint16_t>(target)] = std::move(list);
    }
    rows_ = std::move(moved);
  } else {
    for (auto& [row, list] : rows_) {
      CFormulaRefList::Cells cells = list->TakeCells();
      for (auto& cell : cells) {
        if (!cell) continue;
        uint32_t column = cell->Column();
        uint32_t target = column;
        if (isDelete) {
          if (column >= first && column < end) {
            ForgetCell(*cell);
            continue;
          }
          if (column >= end) target = column - count;
        } else if (column >= first) {
          target = column + count;
        }
        if (target >= kNoTableColumn) {
          ForgetCell(*cell);
          continue;
        }
        cell->SetColumn(static_cast<uint8_t>(target));
        list->PutCell(std::move(cell));
      }
      list->Trim();
    }
    std::erase_if(rows_, [](const auto& entry) { return entry.second->Empty(); });
  }
  // Links to cells that went are dropped with them.
  for (auto& [row, list] : rows_) {
    list->ForEachCell([](CCellData& cell) {
      std::erase_if(cell.DependencyLinks(),
                    [](const CFormulaDependent& link) { return CCellData::FromHandle(link.dependent) == nullptr; });
    });
  }
  CRowColumnEdit edit;
  edit.table = table_;
  edit.isDelete = isDelete;
  if (rows) {
    edit.firstRow = first;
    edit.rowCount = count;
  } else {
    edit.firstColumn = static_cast<uint8_t>(first);
    edit.columnCount = static_cast<uint8_t>(count);
  }
  for (CFormulaRecord* record : Formulas()) {
    if (!record->HasByteCode()) continue;
    CFormulaCode code = record->ByteCode();
    if (AdjustFormulaReferences(code, 2, FormulaCodeEnd(code), record->Address(), edit)) {
      record->SetByteCode(std::move(code));
      edit.changed.push_back(record->Handle());
    }
  }
  RebuildIndex();
  RecalculateTable(*this);
}

}  // namespace scx
