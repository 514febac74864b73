// A named character style ('CSty'): a text style and nothing more.
#ifndef SCX_FORMAT_CHARACTERSTYLE_H
#define SCX_FORMAT_CHARACTERSTYLE_H

#include <cstdint>

#include "format/TextStyle.h"

namespace scx {

struct CReadContext;

class CCharacterStyle : public CTextStyle {
 public:
  static constexpr uint16_t kClassId = 106;
  static constexpr uint32_t kTag = RecordTag("CSty");

  CCharacterStyle() = default;
  CCharacterStyle(CObjectStream& stream, CObjectHandle& handle);
  CCharacterStyle(VersionCopyTag tag, CCharacterStyle& original) : CTextStyle(tag, original) {}
  // A counted reference to a new style.
  static CObjRef Create();
  static CPersistentObject* CreateFromStream(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  bool IsCharacterStyle() const override { return true; }
  CObjRef NewOfKindIn(CFoundry& foundry) const override;
};

}  // namespace scx

#endif
