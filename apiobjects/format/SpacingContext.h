// The API object of a paragraph's spacing (API type 174): four items of a
// kind, an amount and a factor, each with its own mask, and a flag.
#ifndef SCX_APIOBJECTS_FORMAT_SPACINGCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_SPACINGCONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/SpacingOverride.h"

namespace scx {

struct CSpacingFamily : CValueFamilyBase<CSpacingOverride, CSpacing> {
  static constexpr uint16_t kApiType = 174;
  static constexpr const char* kName = "CSpacingContext";
  static constexpr uint16_t kWholeValue = 114;
  // Slot 0 is the main mask, slots 1 to 4 the items'.
  static COverrideMask& Mask(Override& value, uint8_t slot) { return slot ? value.items[slot - 1].mask : value.mask; }
  static const COverrideMask& Mask(const Override& value, uint8_t slot) {
    return slot ? value.items[slot - 1].mask : value.mask;
  }
  static bool AnySet(const Override& value) { return value.HasOverrides(); }
  static void ClearAll(Override& value) { value.ClearAll(); }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

class CSpacingContext : public CValueContext<CSpacingFamily> {
 public:
  using CValueContext::CValueContext;
};

}  // namespace scx

#endif
