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
  using CValueContext::CValueContext;
};

}  // namespace scx

#endif
