#include "layout/tables/RowLayouts.h"

namespace scx {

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

}  // namespace scx
