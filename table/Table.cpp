#include "table/Table.h"

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "layout/StoreTeardown.h"

namespace scx {

CTable::~CTable() { ReleaseOrForget(*this, cellStyle_); }

CTable* CTable::Of(CObjectHandle* handle) { return handle ? dynamic_cast<CTable*>(handle->GetObject()) : nullptr; }

void CTable::CountReferences(CRecountWorkList& work) {
  CContent::CountReferences(work);
  CountPinnedReference(cellStyle_, work);
}

void CTable::SetLayout(CObjectHandle* layout) {
  if (layout == layout_) return;
  BeforeModify();
  layout_ = layout;
}

void CTable::SetCellStyle(CObjectHandle* style) {
  if (style == cellStyle_.Get()) return;
  BeforeModify();
  cellStyle_.Assign(style);
}

}  // namespace scx
