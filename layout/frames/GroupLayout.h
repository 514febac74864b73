// A layout that groups child layouts ('GrpL'); it shows a group frame
// made with it.
#ifndef SCX_LAYOUT_GROUPLAYOUT_H
#define SCX_LAYOUT_GROUPLAYOUT_H

#include <cstdint>

#include "layout/HeapAllocated.h"
#include "layout/StyledLayout.h"

namespace scx {

class CGroupLayout : public CStyledLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 108;
  static CObjRef Create() { return CreateHeapObject<CGroupLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Group"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

}  // namespace scx

#endif
