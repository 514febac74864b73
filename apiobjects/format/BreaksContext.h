// The API object of a paragraph's breaks (API type 414): eight flags and
// a name.
#ifndef SCX_APIOBJECTS_FORMAT_BREAKSCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_BREAKSCONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/BreaksOverride.h"

namespace scx {

// Constants and static methods that CValueContext uses as its template argument; there is no state
// here.
struct CBreaksFamily : CValueFamilyBase<CBreaksOverride, CBreaks> {
  static constexpr uint16_t kApiType = 414;
  static constexpr const char* kName = "CBreaksContext";
  static constexpr uint16_t kWholeValue = 415;
  // The property table covers 240 to 249 except for this id.
  static constexpr uint16_t kNoProperty = 248;
  // Turns the bits of the eight flags and the name to inherit together; the stored name itself is
  // not emptied.
  static void ClearAll(Override& value) { value.mask.SetBits(CBreaksOverride::kFields, COverrideMask::kInherit); }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

// Nothing beyond the constructors is added, as the table entries cover what is particular to
// breaks.
class CBreaksContext : public CValueContext<CBreaksFamily> {
 public:
  using CValueContext::CValueContext;
};

}  // namespace scx

#endif
