// The API object of a text's shading (API type 58).
#ifndef SCX_APIOBJECTS_FORMAT_AMIKAKECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_AMIKAKECONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/AmikakeOverride.h"

namespace scx {

// A set of constants and static methods for CValueContext to use as its template argument; it
// holds no state.
struct CAmikakeFamily : CValueFamilyBase<CAmikakeOverride, CAmikake> {
  static constexpr uint16_t kApiType = 58;
  static constexpr const char* kName = "CAmikakeContext";
  static constexpr uint16_t kWholeValue = 415;
  // Sets the bits of all fields to inherit and leaves the stored values as they are.
  static void ClearAll(Override& value) { value.mask.SetBits(CAmikakeOverride::kFields, COverrideMask::kInherit); }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

// The behaviour comes from the template; only the constructors are brought in here.
class CAmikakeContext : public CValueContext<CAmikakeFamily> {
 public:
  using CValueContext::CValueContext;
};

}  // namespace scx

#endif
