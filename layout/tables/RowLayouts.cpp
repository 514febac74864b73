#include "layout/tables/RowLayouts.h"

#include <cstdlib>

#include "core/object/ChainedObject.h"
#include "layout/tables/TableStyleLayouts.h"
#include "table/Table.h"

namespace scx {
namespace {

// Cells of a row read from a damaged file may loop: every walk ends.
constexpr size_t kMaxWalk = 0x10000;

CCellLayout* CellOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<CCellLayout*>(handle->GetObject()) : nullptr;
}

CCellLayout* NextCell(const CCellLayout* cell) { return CellOf(cell->NextHandle()); }

CCellLayout* PreviousCell(const CCellLayout* cell) { return CellOf(cell->PreviousHandle()); }

int Distance(const CCellLayout* cell, uint8_t column) { return std::abs(int{cell->Column()} - int{column}); }

}  // namespace

CObjRef CRowLayout::Create(uint16_t index, int32_t height, bool followsContent, bool second) {
  CObjRef made = CreateHeapObject<CRowLayout>();
  if (auto* row = dynamic_cast<CRowLayout*>(CBaseLayout::Of(made.Handle())))
    row->SetRow(index, height, followsContent, second);
  return made;
}

void CRowLayout::SetRow(uint16_t index, int32_t height, bool followsContent, bool second) {
  index_ = index;
  height_ = height;
  followsContent_ = followsContent;
  second_ = second;
}

CCellLayout* CRowLayout::FirstCell() const { return CellOf(Children().FirstHandle()); }

CCellLayout* CRowLayout::LastCell() const { return CellOf(Children().LastHandle()); }

CCellLayout* CRowLayout::FindCellByColumn(uint8_t column, bool spanning) {
  auto matches = [&](const CCellLayout* cell) {
    return spanning ? cell->CoversColumn(column) : cell->Column() == column;
  };
  auto answer = [&](CCellLayout* cell) -> CCellLayout* {
    if (cell->Handle() != cachedCell_) {
      BeforeModify();
      cachedCell_ = cell->Handle();
    }
    return spanning ? CellOf(cell->GetBlockCell()) : cell;
  };
  CCellLayout* cached = CellOf(cachedCell_);
  if (cached && cached->ParentHandle() != Handle()) cached = nullptr;
  if (cached && matches(cached)) return answer(cached);
  CCellLayout* first = FirstCell();
  if (!first) return nullptr;
  CCellLayout* start = first;
  if (first->Column() != column) {
    if (cached && Distance(cached, column) <= Distance(first, column)) start = cached;
    CCellLayout* last = LastCell();
    if (last && Distance(last, column) < Distance(start, column)) start = last;
  }
  if (matches(start)) return answer(start);
  const bool forward = column > start->Column();
  CCellLayout* at = start;
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps) {
    if (matches(at)) return answer(at);
    // Passed the column: a spanning cell starting before it was seen.
    if (forward ? at->Column() > column : at->GetLastColumn() < column) break;
    at = forward ? NextCell(at) : PreviousCell(at);
  }
  return nullptr;
}

CCellLayout* CRowLayout::FindInsertionPoint(uint8_t column) {
  CCellLayout* found = nullptr;
  CCellLayout* at = FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk && at->Column() < column; ++steps) {
    found = at;
    at = NextCell(at);
  }
  return found;
}

void CRowLayout::InsertChild(CBaseLayout* child, CBaseLayout* neighbour, bool, uint16_t invalidateArg) {
  auto* cell = dynamic_cast<CCellLayout*>(child);
  if (!cell) {
    CBaseLayout::InsertChild(child, neighbour, false, invalidateArg);
    return;
  }
  auto* tableLayout = dynamic_cast<CBaseLayout*>(Parent());
  if (CTable* table = tableLayout ? CTable::Of(tableLayout->GetContent()) : nullptr) {
    if (CTreeObject* content = CTreeObject::Of(cell->GetContent());
        content && content->ParentHandle() != table->Handle()) {
      table->AdoptChild(content);
    }
  }
  if (neighbour && neighbour->ParentHandle() == Handle() && neighbour != child) {
    InsertChildAfter(cell, neighbour);
  } else if (CCellLayout* after = FindInsertionPoint(cell->Column())) {
    InsertChildAfter(cell, after);
  } else {
    InsertChildFirst(cell);
  }
  if (invalidateArg) cell->Invalidate(kReasonInserted, invalidateArg);
  BeforeModify();
  cachedCell_ = cell->Handle();
}

void CRowLayout::ClearCellCache() {
  if (!cachedCell_) return;
  BeforeModify();
  cachedCell_ = nullptr;
}

void CRowLayout::ClearCellCacheIf(const CCellLayout* cell) {
  if (cell && cachedCell_ == cell->Handle()) ClearCellCache();
}

}  // namespace scx
