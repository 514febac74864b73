#include "layout/tables/ConnectedCells.h"

#include "core/object/ChainedObject.h"
#include "layout/StoreTeardown.h"

namespace scx {

CObjRef CConnectedLayout::Create(uint16_t row, uint8_t column, uint16_t rowSpan, uint8_t columnSpan) {
  CObjRef made = CreateHeapObject<CConnectedLayout>();
  if (auto* cell = dynamic_cast<CConnectedLayout*>(CBaseLayout::Of(made.Handle()))) {
    cell->SetCell(row, column);
    // A block spans at least its own cell.
    cell->rowSpan_ = rowSpan ? rowSpan : 1;
    cell->columnSpan_ = columnSpan ? columnSpan : 1;
  }
  return made;
}

CObjRef CCoveredCellLayout::Create(uint16_t row, uint8_t column, CObjectHandle* covering) {
  CObjRef made = CreateHeapObject<CCoveredCellLayout>();
  if (auto* cell = dynamic_cast<CCoveredCellLayout*>(CBaseLayout::Of(made.Handle()))) {
    cell->SetCell(row, column);
    cell->covering_.Assign(covering);
  }
  return made;
}

CCoveredCellLayout::~CCoveredCellLayout() { ReleaseOrForget(*this, covering_); }

void CCoveredCellLayout::CountReferences(CRecountWorkList& work) {
  CCellLayout::CountReferences(work);
  CountPinnedReference(covering_, work);
}

CCellLayout* CCoveredCellLayout::CoveringCell() const {
  CObjectHandle* covering = covering_.Get();
  auto* cell = covering ? dynamic_cast<CCellLayout*>(covering->GetObject()) : nullptr;
  // A covered cell read from a file may name itself or another covered
  // cell: only a cell that spans answers for the block.
  return cell && cell != this && !dynamic_cast<CCoveredCellLayout*>(cell) ? cell : nullptr;
}

uint16_t CCoveredCellLayout::GetColumnSpan() const {
  CCellLayout* covering = CoveringCell();
  return covering ? covering->GetColumnSpan() : 1;
}

bool CCoveredCellLayout::CoversColumn(uint8_t column) const {
  CCellLayout* covering = CoveringCell();
  return covering ? covering->CoversColumn(column) : CCellLayout::CoversColumn(column);
}

uint16_t CCoveredCellLayout::GetBlockTopRow() const {
  CCellLayout* covering = CoveringCell();
  return covering ? covering->Row() : row_;
}

uint16_t CCoveredCellLayout::GetBlockBottomRow() const {
  CCellLayout* covering = CoveringCell();
  return covering ? covering->GetBottomRow() : row_;
}

}  // namespace scx
