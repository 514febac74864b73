// An embedded or linked OLE object ('OleO'): the host runs the object; the
// engine keeps it in the content chains. Its storage and record come with
// the embedding.
#ifndef SCX_LAYOUT_OLEOBJECT_H
#define SCX_LAYOUT_OLEOBJECT_H

#include <cstdint>

#include "layout/frames/FrameContent.h"
#include "layout/HeapAllocated.h"

namespace scx {

class COleObject : public CFrameContent, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 54;
  // A new OLE object, or none when it cannot be allocated.
  static CObjRef Create() { return CreateHeapObject<COleObject>(); }
  uint16_t GetClassId() const override { return kClassId; }
  int IsOleObject() const override { return 1; }
};

}  // namespace scx

#endif
