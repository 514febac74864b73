// The API object of a paragraph's alignment (API type 146).
#ifndef SCX_APIOBJECTS_FORMAT_ALIGNMENTCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_ALIGNMENTCONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/AlignmentOverride.h"

namespace scx {

// Holds no data of its own: CValueContext takes it as a template argument and reads the constants
// and static methods from it.
struct CAlignmentFamily : CValueFamilyBase<CAlignmentOverride, CAlignment> {
  static constexpr uint16_t kApiType = 146;
  static constexpr const char* kName = "CAlignmentContext";
  static constexpr RequestStatus kUnknownAsked = RequestStatus::kNotMine;
  // 65 clears all three fields, whatever it names.
  static constexpr bool kClearIgnoresId = true;
  // Only the mask changes here; the kind, length and number are not reset, so they mean nothing
  // once their bits say inherit.
  static void ClearAll(Override& value) { value.mask.SetBits(CAlignmentOverride::kFields, COverrideMask::kInherit); }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

// Adds only the inherited constructors; CAlignmentFamily supplies what is particular to alignment.
class CAlignmentContext : public CValueContext<CAlignmentFamily> {
 public:
  using CValueContext::CValueContext;
};

}  // namespace scx

#endif
