// A plain layout ('Lay '): the styled layout made where no more specific
// kind is asked for, and the base of the table layouts.
#ifndef SCX_LAYOUT_LAYOUT_H
#define SCX_LAYOUT_LAYOUT_H

#include <cstdint>

#include "layout/HeapAllocated.h"
#include "layout/StyledLayout.h"

namespace scx {

class CLayout : public CStyledLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 1;
  static CObjRef Create() { return CreateHeapObject<CLayout>(); }
  CLayout() = default;
  CLayout(CObjectStream& stream, CObjectHandle& handle) : CStyledLayout(stream, handle) {}
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

}  // namespace scx

#endif
