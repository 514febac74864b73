// The API object of a paragraph's numbering (API type 432): a value, a
// level, which a paragraph style also uses to pick its scheme's level byte,
// and two flags.
#ifndef SCX_APIOBJECTS_FORMAT_NUMBERINGCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_NUMBERINGCONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/NumberingOverride.h"

namespace scx {

struct CNumberingFamily : CValueFamilyBase<CNumberingOverride, CNumbering> {
  static constexpr uint16_t kApiType = 432;
  static constexpr const char* kName = "CNumberingContext";
  static constexpr uint16_t kWholeValue = 114;
  static void ClearAll(Override& value) { value.mask.SetBits(CNumberingOverride::kFields, COverrideMask::kInherit); }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

class CNumberingContext : public CValueContext<CNumberingFamily> {
 public:
  using CValueContext::CValueContext;
};

}  // namespace scx

#endif
