// The content a super table layout shows ('SuTb'): its tree children are
// the tables shown by the table layouts inside that layout.
#ifndef SCX_LAYOUT_SUPERTABLE_H
#define SCX_LAYOUT_SUPERTABLE_H

#include <cstdint>

#include "layout/Content.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CSuperTable : public CContent, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 115;
  static CObjRef Create() { return CreateHeapObject<CSuperTable>(); }
  uint16_t GetClassId() const override { return kClassId; }
  int HoldsText() const override { return 1; }
};

}  // namespace scx

#endif
