#include "layout/tables/ParallelColumns.h"

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "layout/StoreTeardown.h"

namespace scx {

CParallelColumn::~CParallelColumn() {
  ReleaseOrForget(*this, leftColumnStyle_);
  ReleaseOrForget(*this, rightColumnStyle_);
}

CParallelColumn* CParallelColumn::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CParallelColumn*>(handle->GetObject()) : nullptr;
}

void CParallelColumn::CountReferences(CRecountWorkList& work) {
  CTable::CountReferences(work);
  CountPinnedReference(leftColumnStyle_, work);
  CountPinnedReference(rightColumnStyle_, work);
}

void CParallelColumn::SetColumnStyles(CObjectHandle* column, CObjectHandle* left, CObjectHandle* right) {
  SetCellStyle(column);
  if (left == leftColumnStyle_.Get() && right == rightColumnStyle_.Get()) return;
  BeforeModify();
  leftColumnStyle_.Assign(left);
  rightColumnStyle_.Assign(right);
}

CObjRef CParallelColumnsBlock::Create(uint16_t row, uint16_t column) {
  CObjRef made = CreateHeapObject<CParallelColumnsBlock>();
  if (auto* block = dynamic_cast<CParallelColumnsBlock*>(made.Handle() ? made.Handle()->GetObject() : nullptr))
    block->SetCell(row, column);
  return made;
}

}  // namespace scx
