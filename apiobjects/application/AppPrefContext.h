// The API object of the application preferences (API type 45), over the
// application defaults. The preference items it reads and sets come later.
#ifndef SCX_APIOBJECTS_APPLICATION_APPPREFCONTEXT_H
#define SCX_APIOBJECTS_APPLICATION_APPPREFCONTEXT_H

#include "api/routing/Context.h"

namespace scx {

class CAppDefaults;

class CAppPrefContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeAppPreferences;

  explicit CAppPrefContext(CAppDefaults* defaults) : defaults_(defaults) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;

  CAppDefaults* Defaults() const { return defaults_; }

 private:
  CAppDefaults* defaults_;
};

}  // namespace scx

#endif
