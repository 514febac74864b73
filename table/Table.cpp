#include "table/Table.h"

#include <algorithm>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/BaseLayout.h"
#include "layout/StoreTeardown.h"
#include "layout/StyledLayout.h"
#include "text/Story.h"
#include "text/TextPosition.h"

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

CObjRef CTable::ConvertToStory(CFoundry& target) {
  CObjRef made = target.NewStory(nullptr, true);
  CStory* story = CStory::FromHandle(made.Handle());
  if (!story) return CObjRef();
  // Depth first over the layout tree, each layout once: a tree read from
  // a damaged file may loop.
  std::vector<CBaseLayout*> pending;
  std::vector<const CBaseLayout*> seen;
  if (CBaseLayout* layout = CBaseLayout::Of(layout_)) pending.push_back(layout);
  CCharAttributeSet attributes;
  while (!pending.empty() && seen.size() < 0xFFFFF) {
    CBaseLayout* at = pending.back();
    pending.pop_back();
    if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
    seen.push_back(at);
    auto* styled = dynamic_cast<CStyledLayout*>(at);
    CStory* cell = styled && styled->GetContent() != Handle() ? CStory::FromHandle(styled->GetContent()) : nullptr;
    if (cell) {
      CObjRef copy = cell->Duplicate(target);
      if (CStory* text = CStory::FromHandle(copy.Handle())) {
        CTextPosition end;
        end.SetToStoryStart(*story, nullptr);
        end.SetToStoryEnd(nullptr);
        end.InsertStory(attributes, *text, true, false);
        CTreeObject::RemoveFromParent(text, LinkNotice::kNotify);
      }
    }
    // Children are pushed last first, so that the first is taken next.
    std::vector<CBaseLayout*> children;
    CObjectHandle* child = at->Children().FirstHandle();
    for (size_t steps = 0; child && steps < 0xFFFFF; ++steps) {
      if (CBaseLayout* layout = CBaseLayout::Of(child)) children.push_back(layout);
      CChainedObject* element = CChainedObject::Of(child);
      child = element ? element->NextHandle() : nullptr;
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return made;
}

}  // namespace scx
