// The top of a foundry's content tree ('HCnt'): registered content objects
// are its children, and walks up the parents stop at it.
#ifndef SCX_LAYOUT_ROOTCONTENT_H
#define SCX_LAYOUT_ROOTCONTENT_H

#include <cstdint>

#include "core/object/ObjectStream.h"
#include "layout/Content.h"

namespace scx {

struct CReadContext;

class CRootContent : public CContent {
 public:
  static constexpr uint16_t kClassId = 47;
  static constexpr uint32_t kTag = RecordTag("HCnt");

  CRootContent() = default;
  CRootContent(CObjectStream& stream, CObjectHandle& handle);
  CRootContent(VersionCopyTag tag, CRootContent& original) : CContent(tag, original) {}
  static void CreateInto(CPinnedObjRef& out);
  static CPersistentObject* Read(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  // The content section, then u16 0.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  int StopsParentWalk() override { return 1; }
};

}  // namespace scx

#endif
