// The root of a foundry's layout trees ('HLay'): top-level layouts, and the
// styles of each style list, hang under one. For now it holds its children;
// the layout behaviour comes with the layout classes.
#ifndef SCX_LAYOUT_ROOTLAYOUT_H
#define SCX_LAYOUT_ROOTLAYOUT_H

#include <cstdint>

#include "core/object/ObjectStream.h"
#include "core/object/TreeObject.h"

namespace scx {

struct CReadContext;

class CRootLayout : public CTreeObject {
 public:
  static constexpr uint16_t kClassId = 142;
  static constexpr uint32_t kTag = RecordTag("HLay");
  CRootLayout() = default;
  CRootLayout(CObjectStream& stream, CObjectHandle& handle);
  CRootLayout(VersionCopyTag tag, CRootLayout& original) : CTreeObject(tag, original) {}
  // A counted reference to a new root layout.
  static CObjRef Create();
  static void CreateInto(CPinnedObjRef& out);
  uint16_t GetClassId() const override { return kClassId; }
  static CPersistentObject* Read(CReadContext& context);
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  // Takes every child out of this root.
  void DetachChildren();
};

}  // namespace scx

#endif
