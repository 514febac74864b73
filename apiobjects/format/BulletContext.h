// The API object of a paragraph's bullet (API type 355): its scheme, by
// name, and three flags. The scheme itself is edited through the scheme's
// own object, its child 491.
#ifndef SCX_APIOBJECTS_FORMAT_BULLETCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_BULLETCONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/BulletOverride.h"

namespace scx {

struct CBulletFamily : CValueFamilyBase<CBulletOverride, CBullet> {
  static constexpr uint16_t kApiType = 355;
  static constexpr const char* kName = "CBulletContext";
  static constexpr uint16_t kWholeValue = 415;
  static void ClearAll(Override& value) { value.mask.SetBits(CBulletOverride::kFields, COverrideMask::kInherit); }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

class CBulletContext : public CValueContext<CBulletFamily> {
 public:
  using CValueContext::CValueContext;

  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // The bullet text's story object: its story becomes a new scheme's text.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;

 private:
  // The scheme in the edits when they set one, else the one in effect.
  CObjectHandle* CurrentScheme() const;
  // The story the bullet text is edited in: the edited scheme's own, else
  // a copy of the scheme in effect's, else a new one.
  CObjRef BulletTextStory();
  RequestStatus SetSchemeName(CRequest& request);
};

}  // namespace scx

#endif
