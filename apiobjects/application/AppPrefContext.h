// The API object of the application preferences (API type 45), over the
// application defaults: the user's name and initials, and the mark the
// command layer sets after an open.
#ifndef SCX_APIOBJECTS_APPLICATION_APPPREFCONTEXT_H
#define SCX_APIOBJECTS_APPLICATION_APPPREFCONTEXT_H

#include "routing/Context.h"

namespace scx {

class CAppDefaults;

class CAppPrefContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeAppPreferences;

  explicit CAppPrefContext(CAppDefaults* defaults) : defaults_(defaults) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CAppDefaults* Defaults() const { return defaults_; }
  // Whether an open has run since start-up.
  static bool OpenHasRun();

 private:
  CAppDefaults* defaults_;
};

}  // namespace scx

#endif
