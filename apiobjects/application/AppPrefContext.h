// The API object of the application preferences (API type 45), over the
// application defaults: the default names new documents give their styles
// and layouts, the user's name, initials and name forms, the default text
// size, a bit of preference 134 and the word the command layer marks after
// an open.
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
  // 45 is the object itself; its other children come with their classes.
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CAppDefaults* Defaults() const { return defaults_; }

 private:
  RequestStatus GetProperty(uint16_t id, CRequest& request);
  RequestStatus SetProperty(uint16_t id, CRequest& request);

  CAppDefaults* defaults_;
};

}  // namespace scx

#endif
