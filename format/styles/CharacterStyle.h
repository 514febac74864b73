// A named character style ('CSty'): a text style and nothing more.
#ifndef SCX_FORMAT_CHARACTERSTYLE_H
#define SCX_FORMAT_CHARACTERSTYLE_H

#include <cstdint>

#include "format/styles/TextStyle.h"

namespace scx {

struct CReadContext;

// Holds no data of its own; the overrides answer the questions that code working on a CTextStyle
// asks about the kind.
class CCharacterStyle : public CTextStyle {
 public:
  static constexpr uint16_t kClassId = 106;
  // Goes into stored records, so changing it would cut off existing files.
  static constexpr uint32_t kTag = RecordTag("CSty");
  static constexpr uint32_t kExtraParentCounts = 5;

  CCharacterStyle() = default;
  CCharacterStyle(CObjectStream& stream, CObjectHandle& handle);
  CCharacterStyle(VersionCopyTag tag, CCharacterStyle& original) : CTextStyle(tag, original) {}
  // The parent is dropped here, while the object is still a CCharacterStyle: once the base
  // destructor runs, virtual calls such as ExtraParentCounts no longer reach these overrides.
  ~CCharacterStyle() override { DropParent(); }
  // A counted reference to a new style.
  static CObjRef Create();
  static CPersistentObject* CreateFromStream(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  bool IsCharacterStyle() const override { return true; }
  uint32_t ExtraParentCounts() const override { return kExtraParentCounts; }
  void FlattenDependents() override { FlattenInherited(); }
  CObjRef NewOfKindIn(CFoundry& foundry) const override;
};

}  // namespace scx

#endif
