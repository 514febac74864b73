#include "layout/ColumnLayout.h"

namespace scx {

CObjRef CColumnLayout::Create(uint8_t column, int32_t width) {
  CObjRef made = CreateHeapObject<CColumnLayout>();
  if (auto* layout = dynamic_cast<CColumnLayout*>(CBaseLayout::Of(made.Handle()))) {
    layout->column_ = column;
    layout->columnWidth_ = width;
  }
  return made;
}

void CColumnLayout::SetColumn(uint8_t column) {
  if (column == column_) return;
  BeforeModify();
  column_ = column;
}

void CColumnLayout::SetWidth(int32_t width) {
  if (width == columnWidth_) return;
  BeforeModify();
  columnWidth_ = width;
}

}  // namespace scx
