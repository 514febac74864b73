// The API object of one stored version (API type 492): its name, author,
// initials, editors, times and number, and whether it is the latest.
#ifndef SCX_APIOBJECTS_DOCUMENT_VERSIONCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_VERSIONCONTEXT_H

#include "routing/Context.h"

namespace scx {

class CStoredVersion;
class CVersionManager;

class CVersionContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeVersion;

  // Both belong to the document; this object only points at them.
  CVersionContext(CVersionManager* history, CStoredVersion* version) : history_(history), version_(version) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CStoredVersion* Version() const { return version_; }

 private:
  RequestStatus AddEditor(CRequest& request);
  RequestStatus SetAuthor(CRequest& request);
  RequestStatus ResetFromPreferences();
  RequestStatus Describe(CRequest& request);
  RequestStatus GetProperty(CRequest& request);
  RequestStatus SetProperty(CRequest& request);

  CVersionManager* history_;
  CStoredVersion* version_;
};

}  // namespace scx

#endif
