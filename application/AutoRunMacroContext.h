// The API object (API type 539) of a document's auto-run macro settings:
// three macro names and three switches, changed in place. It knows the
// settings through their record's handle, so a document closed while the
// object is selected leaves it failing, not reading freed settings.
#ifndef SCX_API_APPLICATION_AUTORUNMACROCONTEXT_H
#define SCX_API_APPLICATION_AUTORUNMACROCONTEXT_H

#include "platform/HandleTable.h"
#include "routing/Context.h"

namespace scx {

class CAutoRunMacroSettings;

class CAutoRunMacroContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeAutoRunMacros;

  // `record` is the handle of the user-interface record that holds the settings.
  explicit CAutoRunMacroContext(platform::Handle32 record) : record_(record) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  // None once the record is gone.
  CAutoRunMacroSettings* Settings() const;

  platform::Handle32 record_;
};

}  // namespace scx

#endif
