#include "layout/tables/ConnectedCells.h"

#include "core/object/ChainedObject.h"
#include "layout/StoreTeardown.h"

namespace scx {

CObjRef CConnectedLayout::Create(uint16_t row, uint16_t column, uint16_t rowSpan, uint8_t columnSpan) {
  CObjRef made = CreateHeapObject<CConnectedLayout>();
  if (auto* cell = dynamic_cast<CConnectedLayout*>(CBaseLayout::Of(made.Handle()))) {
    cell->SetCell(row, column);
    // A block spans at least its own cell.
    cell->rowSpan_ = rowSpan ? rowSpan : 1;
    cell->columnSpan_ = columnSpan ? columnSpan : 1;
  }
  return made;
}

CObjRef CCoveredCellLayout::Create(uint16_t row, uint16_t column, CObjectHandle* covering) {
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

}  // namespace scx
