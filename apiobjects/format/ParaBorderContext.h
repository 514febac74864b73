// The API object of a paragraph's border (API type 37): the distances of
// the four sides, two measures and three kinds of the layout side.
#ifndef SCX_APIOBJECTS_FORMAT_PARABORDERCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_PARABORDERCONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/ParaBorderOverride.h"

namespace scx {

struct CParaBorderFamily : CValueFamilyBase<CParaBorderOverride, CParaBorder> {
  static constexpr uint16_t kApiType = 37;
  static constexpr const char* kName = "CParaBorderContext";
  static constexpr uint16_t kWholeValue = 415;
  // 58 asks of the lines and the shadow only whether the edits set them.
  static constexpr uint16_t kAskLines = 76;
  static constexpr uint16_t kAskShadow = 216;

  static void ClearAll(Override& value) { value.mask.SetBits(CParaBorderOverride::kFields, COverrideMask::kInherit); }
  static int AskEditsOnly(const Override& edited, uint16_t id) {
    if (id == kAskLines) return (edited.mask.setHere & CParaBorderOverride::kLines) ? 1 : 0;
    if (id == kAskShadow) return (edited.mask.setHere & CParaBorderOverride::kShadow) ? 1 : 0;
    return -1;
  }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

class CParaBorderContext : public CValueContext<CParaBorderFamily> {
 public:
  static constexpr uint16_t kChildLines = 76;
  static constexpr uint16_t kChildShadow = 82;

  using CValueContext::CValueContext;

  // The lines and the shadow have objects of their own, over the edits
  // when they set them, else over the value in effect; what they hand back
  // becomes the edits.
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
};

}  // namespace scx

#endif
