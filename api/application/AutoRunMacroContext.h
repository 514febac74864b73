// The API object (API type 539) of a document's auto-run macro settings:
// three macro names and three switches, changed in place.
#ifndef SCX_API_APPLICATION_AUTORUNMACROCONTEXT_H
#define SCX_API_APPLICATION_AUTORUNMACROCONTEXT_H

#include "api/routing/Context.h"

namespace scx {

class CAutoRunMacroSettings;

class CAutoRunMacroContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeAutoRunMacros;

  explicit CAutoRunMacroContext(CAutoRunMacroSettings* settings) : settings_(settings) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CAutoRunMacroSettings* settings_;
};

}  // namespace scx

#endif
