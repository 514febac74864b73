// A window onto another layout ('VpLy'); a note layout holds one around
// its text.
#ifndef SCX_LAYOUT_VIEWPORTLAYOUT_H
#define SCX_LAYOUT_VIEWPORTLAYOUT_H

#include <cstdint>

#include "layout/HeapAllocated.h"
#include "layout/StyledLayout.h"

namespace scx {

class CViewportLayout : public CStyledLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 132;
  static CObjRef Create() { return CreateHeapObject<CViewportLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Viewport"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

}  // namespace scx

#endif
