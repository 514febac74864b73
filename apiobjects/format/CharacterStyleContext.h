// The API object of a character style (API type 547).
#ifndef SCX_APIOBJECTS_FORMAT_CHARACTERSTYLECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_CHARACTERSTYLECONTEXT_H

#include "apiobjects/format/TextStyleContext.h"

namespace scx {

// Fits the shared text style object to character styles. It supplies the API type and declines the
// hooks for kind-specific properties, primitives and children, so a character style offers no more
// than CTextStyleContext does itself. FlattensAfter says yes for whatever property id it is given.
class CCharacterStyleContext : public CTextStyleContext {
 public:
  static constexpr uint16_t kApiType = 547;

  explicit CCharacterStyleContext(const CObjRef& style) : CTextStyleContext(style) {}

 protected:
  uint16_t OwnApiType() const override { return kApiType; }
  // A new kind-specific property needs both the get and the set hook; until then kNotMine tells
  // the caller that the id was not handled here.
  RequestStatus GetKindProperty(CTextStyle&, uint16_t, CRequest&) override { return RequestStatus::kNotMine; }
  RequestStatus SetKindProperty(CTextStyle&, uint16_t, CRequest&) override { return RequestStatus::kNotMine; }
  RequestStatus KindPrimitive(CTextStyle&, uint16_t, CRequest&) override { return RequestStatus::kNotMine; }
  CContext* CreateKindChild(CTextStyle&, uint16_t) override { return nullptr; }
  bool AbsorbKindChild(CTextStyle&, CCommandStackElement*, uint16_t) override { return false; }
  // A character style's dependents take every change.
  bool FlattensAfter(uint16_t) const override { return true; }
};

}  // namespace scx

#endif
