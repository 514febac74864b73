// The API object of a paragraph's kinsoku (API type 437): three flags and
// a value.
#ifndef SCX_APIOBJECTS_FORMAT_KINSOKUCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_KINSOKUCONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/KinsokuOverride.h"

namespace scx {

// The compile-time description that CValueContext is instantiated with: the override and value
// types, the API numbers and the tables.
struct CKinsokuFamily : CValueFamilyBase<CKinsokuOverride, CKinsoku> {
  static constexpr uint16_t kApiType = 437;
  static constexpr const char* kName = "CKinsokuContext";
  static constexpr uint16_t kWholeValue = 114;
  // Works on the mask alone: the bits in kFields are set to kInherit, and this call does not write
  // the override's stored flags or value.
  static void ClearAll(Override& value) { value.mask.SetBits(CKinsokuOverride::kFields, COverrideMask::kInherit); }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

class CKinsokuContext : public CValueContext<CKinsokuFamily> {
 public:
  using CValueContext::CValueContext;
};

}  // namespace scx

#endif
