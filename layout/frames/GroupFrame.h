// What a group layout shows ('GrpF'): a content with nothing of its own,
// so that the group takes part in the content machinery.
#ifndef SCX_LAYOUT_GROUPFRAME_H
#define SCX_LAYOUT_GROUPFRAME_H

#include <cstdint>

#include "layout/Content.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CGroupFrame : public CContent, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 173;
  static CObjRef Create() { return CreateHeapObject<CGroupFrame>(); }
  uint16_t GetClassId() const override { return kClassId; }
};

}  // namespace scx

#endif
