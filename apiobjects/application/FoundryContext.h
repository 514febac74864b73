// The API object of a foundry (API type 84). Its lists of style and layout
// names come with the foundry's registries.
#ifndef SCX_APIOBJECTS_APPLICATION_FOUNDRYCONTEXT_H
#define SCX_APIOBJECTS_APPLICATION_FOUNDRYCONTEXT_H

#include "api/routing/Context.h"

namespace scx {

class CFoundry;

class CFoundryContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeFoundry;

  explicit CFoundryContext(CFoundry* foundry) : foundry_(foundry) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;

  CFoundry* Foundry() const { return foundry_; }

 private:
  CFoundry* foundry_;
};

}  // namespace scx

#endif
