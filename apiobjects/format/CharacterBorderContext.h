// The API object of a character border (API type 59): two measures and
// the distances of the four sides.
#ifndef SCX_APIOBJECTS_FORMAT_CHARACTERBORDERCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_CHARACTERBORDERCONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/CharacterBorderOverride.h"

namespace scx {

struct CCharacterBorderFamily : CValueFamilyBase<CCharacterBorderOverride, CCharacterBorder> {
  static constexpr uint16_t kApiType = 59;
  static constexpr const char* kName = "CCharacterBorderContext";
  static constexpr uint16_t kWholeValue = 415;
  static void ClearAll(Override& value) {
    value.mask.SetBits(CCharacterBorderOverride::kFields, COverrideMask::kInherit);
  }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

class CCharacterBorderContext : public CValueContext<CCharacterBorderFamily> {
 public:
  static constexpr uint16_t kChildLines = 76;

  using CValueContext::CValueContext;

  // The lines have an object of their own, over the edits when they set
  // them, else over the value in effect; what it hands back becomes the
  // edits.
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
};

}  // namespace scx

#endif
