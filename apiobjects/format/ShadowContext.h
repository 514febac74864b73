// The API object of a layout's shadow (API type 82): a copy of the shadow,
// its colour edited through a colour object and taken back here.
#ifndef SCX_APIOBJECTS_FORMAT_SHADOWCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_SHADOWCONTEXT_H

#include <cstdint>

#include "core/values/ShadowValue.h"
#include "routing/Context.h"

namespace scx {

class CShadowContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 82;
  static constexpr uint16_t kChildColor = 53;

  explicit CShadowContext(const CShadowValue& shadow) : shadow_(shadow) {}

  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  void GetDebugName(char* buffer, size_t size) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;

  const CShadowValue& GetShadow() const { return shadow_; }

 private:
  CShadowValue shadow_;
};

}  // namespace scx

#endif
