// The frame-kind layouts: frames ('Fram'), headers ('HdrL'), footers
// ('FtrL'), drop caps ('DCap', a frame with the drop cap's settings) and
// ruby frames ('RbLy', the annotation text over a base text).
// Their styles share one style list, told apart by type name.
#ifndef SCX_LAYOUT_FRAMELAYOUT_H
#define SCX_LAYOUT_FRAMELAYOUT_H

#include <cstdint>

#include "core/object/ObjectStream.h"
#include "layout/HeapAllocated.h"
#include "layout/StyledLayout.h"

namespace scx {

struct CReadContext;

class CFrameLayout : public CStyledLayout {
 public:
  static constexpr uint16_t kClassId = 141;
  static CObjRef Create() { return CreateLayout<CFrameLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Frame"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

// What headers and footers share: a gap of their own and one record
// shape: the placeable section, the gap (format 14 and later), u16 0.
class CPageBandLayout : public CStyledLayout {
 public:
  static constexpr uint16_t kFirstFormatWithGap = 14;

  CPageBandLayout() = default;
  CPageBandLayout(CObjectStream& stream, CObjectHandle& handle);
  int32_t GetGap() const override { return gap_; }

 protected:
  uint16_t WriteBand(CObjectStream& stream, WriteForm form, uint32_t tag);
  void CopyKindFieldsTo(CBaseLayout& copy) const override;

 private:
  int32_t gap_ = 0;
};

class CHeaderLayout : public CPageBandLayout {
 public:
  static constexpr uint16_t kClassId = 139;
  static constexpr uint32_t kTag = RecordTag("HdrL");
  CHeaderLayout() = default;
  CHeaderLayout(CObjectStream& stream, CObjectHandle& handle) : CPageBandLayout(stream, handle) {}
  static CObjRef Create() { return CreateLayout<CHeaderLayout>(); }
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override { return WriteBand(stream, form, kTag); }
  const char* TypeName() const override { return "Header"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CFooterLayout : public CPageBandLayout {
 public:
  static constexpr uint16_t kClassId = 140;
  static constexpr uint32_t kTag = RecordTag("FtrL");
  CFooterLayout() = default;
  CFooterLayout(CObjectStream& stream, CObjectHandle& handle) : CPageBandLayout(stream, handle) {}
  static CObjRef Create() { return CreateLayout<CFooterLayout>(); }
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override { return WriteBand(stream, form, kTag); }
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
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 180;
  static CObjRef Create() { return CreateHeapObject<CRubyLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  bool IsRubyLayout() const override { return true; }
  CObjRef NewOfSameClass() const override { return Create(); }
  // The ruby marker whose text the frame shows: a back link the marker
  // sets and clears, not counted.
  CObjectHandle* RubyMarker() const { return rubyMarker_; }
  void SetRubyMarker(CObjectHandle* marker) { rubyMarker_ = marker; }

 private:
  CObjectHandle* rubyMarker_ = nullptr;
};

}  // namespace scx

#endif
