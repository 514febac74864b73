// The frame-kind layouts: frames ('Fram'), headers ('HdrL'), footers
// ('FtrL'), drop caps ('DCap', a frame with the drop cap's settings) and
// ruby frames ('RbLy', the annotation text over a base text).
// Their styles share one style list, told apart by type name.
#ifndef SCX_LAYOUT_FRAMELAYOUT_H
#define SCX_LAYOUT_FRAMELAYOUT_H

#include <cstdint>

#include "layout/HeapAllocated.h"
#include "layout/StyledLayout.h"

namespace scx {

class CFrameLayout : public CStyledLayout {
 public:
  static constexpr uint16_t kClassId = 141;
  static CObjRef Create() { return CreateLayout<CFrameLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Frame"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CHeaderLayout : public CStyledLayout {
 public:
  static constexpr uint16_t kClassId = 139;
  static CObjRef Create() { return CreateLayout<CHeaderLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Header"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CFooterLayout : public CStyledLayout {
 public:
  static constexpr uint16_t kClassId = 140;
  static CObjRef Create() { return CreateLayout<CFooterLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Footer"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CDropCapLayout : public CFrameLayout {
 public:
  static constexpr uint16_t kClassId = 217;
  static CObjRef Create() { return CreateLayout<CDropCapLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "DropCap"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CRubyLayout : public CFrameLayout, public CHeapAllocated {
 public:
  static constexpr uint16_t kClassId = 180;
  static CObjRef Create() { return CreateHeapObject<CRubyLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  bool IsRubyLayout() const override { return true; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

}  // namespace scx

#endif
