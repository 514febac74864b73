// The API object of the application (API type 1): the last resort of every
// dispatch and the object behind the root reference's top-level questions.
#ifndef SCX_API_APPLICATION_APPLICATIONCONTEXT_H
#define SCX_API_APPLICATION_APPLICATIONCONTEXT_H

#include "routing/Context.h"

namespace scx {

class CAppDefaults;
class CApplication;

// The API objects of foundries, preferences and file-protection settings
// live in the layer above; the composition root installs their makers.
struct ApplicationChildParts {
  CContext* (*newFoundryContext)(CFoundry* foundry) = nullptr;
  CContext* (*newAppPrefContext)(CAppDefaults* defaults) = nullptr;
  CContext* (*newFileProtectContext)(CApplication* application) = nullptr;
};
void SetApplicationChildParts(const ApplicationChildParts& parts);

class CApplicationContext : public CContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeApplication;

  explicit CApplicationContext(CApplication* application) : application_(application) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  // Ends a describe request's travel: nothing lies below the last resort.
  RequestStatus AfterDescribe(CCommandStack& stack, CRequest& request) override;
  Decision IsPrimitiveEnabled(uint16_t id, CRequest& request) override;
  Decision IsPropertyEnabled(uint16_t id, CRequest& request) override;
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;

  CApplication* Application() const { return application_; }

 private:
  RequestStatus GetProperty(CRequest& request);
  RequestStatus SetProperty(CRequest& request);
  RequestStatus ListStackKeys(CRequest& request);
  RequestStatus MakeStackCurrent(CRequest& request);
  RequestStatus NamedProperty(uint16_t operation, CRequest& request);

  CApplication* application_;
};

}  // namespace scx

#endif
