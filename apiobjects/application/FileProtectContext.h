// The API object of the file-protection settings (API type 557), over the
// application's settings stack. Its properties and primitives come with the
// open-time protection check.
#ifndef SCX_APIOBJECTS_APPLICATION_FILEPROTECTCONTEXT_H
#define SCX_APIOBJECTS_APPLICATION_FILEPROTECTCONTEXT_H

#include "api/routing/Context.h"

namespace scx {

class CApplication;

class CFileProtectContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeFileProtection;

  explicit CFileProtectContext(CApplication* application) : application_(application) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;

  CApplication* Application() const { return application_; }

 private:
  CApplication* application_;
};

}  // namespace scx

#endif
