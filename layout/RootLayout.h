// The roots of layout trees: each document and each division's information
// record keep one ('HLay'), the foundry one more for each style list. Walks
// up the parent chain stop below a root, and a root is never copied.
#ifndef SCX_LAYOUT_ROOTLAYOUT_H
#define SCX_LAYOUT_ROOTLAYOUT_H

#include <cstdint>

#include "core/object/ObjectStream.h"
#include "layout/BaseLayout.h"

namespace scx {

struct CReadContext;

class CRootLayoutBase : public CBaseLayout {
 public:
  static constexpr uint16_t kClassId = 43;
  static constexpr uint32_t kTag = RecordTag("PLay");

  CRootLayoutBase() = default;
  // The layout part, then extension blocks.
  CRootLayoutBase(CObjectStream& stream, CObjectHandle& handle);
  CRootLayoutBase(VersionCopyTag tag, CRootLayoutBase& original) : CBaseLayout(tag, original) {}
  static CPersistentObject* Read(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  // The layout section, then u16 0.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  uint16_t IsRootLayout() const override { return 1; }
  CObjRef CopyIntoFoundry(CObjectOwner&, CLayoutCopyMap&, uint16_t, uint16_t, uint16_t) override { return CObjRef(); }
  CObjRef CopyAsStyleIntoFoundry(CObjectOwner&, CLayoutCopyMap&, uint16_t) override { return CObjRef(); }

  // Takes every child out of this root.
  void DetachChildren();

 protected:
  void WriteRootSection(CObjectStream& stream);
};

class CRootLayout final : public CRootLayoutBase {
 public:
  static constexpr uint16_t kClassId = 142;
  static constexpr uint32_t kTag = RecordTag("HLay");

  CRootLayout() = default;
  CRootLayout(CObjectStream& stream, CObjectHandle& handle);
  CRootLayout(VersionCopyTag tag, CRootLayout& original) : CRootLayoutBase(tag, original) {}
  // A counted reference to a new root layout.
  static CObjRef Create();
  static void CreateInto(CPinnedObjRef& out);
  static CPersistentObject* Read(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  // The root section, then u16 0.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  int StopsParentWalk() override { return 1; }
};

}  // namespace scx

#endif
