// A table of contents ('Tstl'): a super table layout of its own kind. Its
// settings and level records come with the table of contents itself.
#ifndef SCX_TABLE_TOCSUPERTABLELAYOUT_H
#define SCX_TABLE_TOCSUPERTABLELAYOUT_H

#include <cstdint>

#include "layout/tables/TableStyleLayouts.h"

namespace scx {

class CTOCSuperTableLayout : public CSuperTableLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 149;
  static CObjRef Create() { return CreateHeapObject<CTOCSuperTableLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

}  // namespace scx

#endif
