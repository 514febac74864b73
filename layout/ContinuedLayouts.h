// The notices that show "continued on" and "continued from" where
// footnotes break across pages ('COnL', 'CFrL').
#ifndef SCX_LAYOUT_CONTINUEDLAYOUTS_H
#define SCX_LAYOUT_CONTINUEDLAYOUTS_H

#include <cstdint>

#include "layout/HeapAllocated.h"
#include "layout/StyledLayout.h"

namespace scx {

// A footnote notice that adds only its identity to the styled layout. The using declarations
// settle which operator new and delete apply, since the class has two bases.
class CContinuedOnLayout : public CStyledLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 145;
  static CObjRef Create() { return CreateHeapObject<CContinuedOnLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "FnContinuedOn"; }
  // Gives a newly created layout; nothing of this one is copied into it.
  CObjRef NewOfSameClass() const override { return Create(); }
};

// The counterpart for the page where the footnote goes on, with its own class id and type name, so
// the two notices stay distinct.
class CContinuedFromLayout : public CStyledLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 146;
  static CObjRef Create() { return CreateHeapObject<CContinuedFromLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "FnContinuedFrom"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

}  // namespace scx

#endif
