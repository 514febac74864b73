#include "layout/StyledLayout.h"

#include "core/object/ChainedObject.h"
#include "layout/Content.h"
#include "layout/StoreTeardown.h"
#include "table/Table.h"

namespace scx {

CStyledLayout::~CStyledLayout() {
  if (!StoreIsGoing(*this)) LeaveContent();
  ReleaseOrForget(*this, content_);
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
