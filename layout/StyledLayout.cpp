#include "layout/StyledLayout.h"

#include "core/object/ChainedObject.h"
#include "layout/Content.h"
#include "table/Table.h"

namespace scx {

CStyledLayout::~CStyledLayout() {
  // While the document goes its objects die in any order: only forget.
  if (!HistoryState().Busy()) LeaveContent();
  content_.Release();
}

void CStyledLayout::LeaveContent() {
  CContent* old = CContent::Of(content_.Get());
  if (!old) return;
  old->Layouts().Remove(Handle());
  if (auto* table = dynamic_cast<CTable*>(old)) table->ForgetLayout(Handle());
}

void CStyledLayout::SetContent(CObjectHandle* content, bool flag) {
  Record("SetContent", {flag});
  if (content == content_.Get()) return;
  BeforeModify();
  LeaveContent();
  content_.Assign(content);
  if (CContent* shown = CContent::Of(content)) shown->Layouts().Add(Handle());
}

void CStyledLayout::CountReferences(CRecountWorkList& work) {
  CBaseLayout::CountReferences(work);
  CountPinnedReference(content_, work);
}

}  // namespace scx
