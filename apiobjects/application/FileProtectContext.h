// The API object of the file-protection settings (API type 557), over the
// top record of the application's settings stack. The open path pushes a
// fresh record (220), reads the protection stored with the file (24), sets
// what the check needs and pops the record again (221). Hosts also read a
// file's protection texts unopened (61).
#ifndef SCX_APIOBJECTS_APPLICATION_FILEPROTECTCONTEXT_H
#define SCX_APIOBJECTS_APPLICATION_FILEPROTECTCONTEXT_H

#include "routing/Context.h"

namespace scx {

class CApplication;
class CFileProtectSettings;

class CFileProtectContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeFileProtection;

  explicit CFileProtectContext(CApplication* application) : application_(application) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CApplication* Application() const { return application_; }

 private:
  RequestStatus ReadProtection(uint16_t operation, CRequest& request);
  RequestStatus SetProperty(CFileProtectSettings& settings, CRequest& request);
  RequestStatus GetProperty(CFileProtectSettings& settings, CRequest& request);

  CApplication* application_;
};

}  // namespace scx

#endif
