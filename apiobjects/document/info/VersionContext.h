// The API object of one stored version (API type 492): its name, author,
// initials, editors, times and number, and whether it is the latest.
#ifndef SCX_APIOBJECTS_DOCUMENT_VERSIONCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_VERSIONCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CStoredVersion;
class CVersionManager;

class CVersionContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeVersion;

  // Both belong to the document, which the reference keeps; the object
  // holds a use of the version, so that a deletion that can no longer be
  // undone does not free it while the object shows it.
  CVersionContext(CVersionManager* history, CStoredVersion* version, const CObjRef& document = CObjRef());
  ~CVersionContext() override;
  CVersionContext(const CVersionContext&) = delete;
  CVersionContext& operator=(const CVersionContext&) = delete;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // The version shown while it is still present in its history; none once
  // it was deleted or the history let it go.
  CStoredVersion* Version() const;

 private:
  RequestStatus AddEditor(CRequest& request);
  RequestStatus SetAuthor(CRequest& request);
  RequestStatus ResetFromPreferences();
  RequestStatus Describe(CRequest& request);
  RequestStatus GetProperty(CRequest& request);
  RequestStatus SetProperty(CRequest& request);

  CObjRef document_;
  CVersionManager* history_;
  CStoredVersion* version_;
};

}  // namespace scx

#endif
