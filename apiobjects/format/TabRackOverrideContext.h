// The API object of a paragraph's tab stops (API type 152). Its edits are
// a tab-rack reference: the first change gives the edits a rack of their
// own, a copy of the one they share, so that the rack in effect and the one
// found are never changed.
#ifndef SCX_APIOBJECTS_FORMAT_TABRACKOVERRIDECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_TABRACKOVERRIDECONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "core/object/ObjRef.h"
#include "format/overrides/TabRackOverride.h"

namespace scx {

class CTabRack;
class CTabStop;

struct CTabRackFamily : CValueFamilyBase<CTabRackOverride, CObjRef> {
  static constexpr uint16_t kApiType = 152;
  static constexpr const char* kName = "CTabRackOverrideContext";
  static void ClearAll(Override& value) { value.mask.SetBits(CTabRackOverride::kRack, COverrideMask::kInherit); }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

class CTabRackOverrideContext : public CValueContext<CTabRackFamily> {
 public:
  using CValueContext::CValueContext;

  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // Adds one stop per whole group of five arguments from the first; a group
  // out of range or mistyped adds nothing. Gives the last added stop's
  // number; answers whether the last group added one.
  bool AddTabs(const CRequest& request, uint32_t* last);
  uint32_t TabCount() const;

 private:
  // The edits' own rack, made on the first change; none when no rack can
  // be made.
  CTabRack* PrivateRack();
  RequestStatus GetTabs(CRequest& request) const;
  RequestStatus GetTabField(uint16_t operation, CRequest& request) const;
};

}  // namespace scx

#endif
