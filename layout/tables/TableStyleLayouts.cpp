#include "layout/tables/TableStyleLayouts.h"

#include "core/object/ObjectHandle.h"

namespace scx {
namespace {

template <typename T>
CObjRef CreateCell(uint16_t row, uint16_t column) {
  CObjRef made = CreateLayout<T>();
  auto* cell = static_cast<T*>(CBaseLayout::Of(made.Handle()));
  cell->SetCell(row, column);
  return made;
}

}  // namespace

CObjRef CCellLayout::Create(uint16_t row, uint16_t column) { return CreateCell<CCellLayout>(row, column); }

CObjRef CFootnoteCellLayout::Create(uint16_t row, uint16_t column) {
  return CreateCell<CFootnoteCellLayout>(row, column);
}

}  // namespace scx
