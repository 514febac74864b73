// The API object of a document's information (API type 210): its texts,
// author, times and edit minutes, its cached counts, the authors who revised
// it, and which of the standard information items the document offers.
#ifndef SCX_APIOBJECTS_DOCUMENT_DOCINFOCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DOCINFOCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CDocInfo;

class CDocInfoContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeDocInfo;

  CDocInfoContext(CDocInfo* info, const CObjRef& document) : info_(info), document_(document) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  RequestStatus GetProperty(uint16_t property, CRequest& request);
  RequestStatus SetProperty(uint16_t property, CRequest& request);
  RequestStatus Authors(uint16_t operation, CRequest& request);
  RequestStatus RefreshCounts(CRequest& request);
  // The document-information items a host chooses: 201, 202 and 249.
  RequestStatus Items(uint16_t operation, CRequest& request);

  CDocInfo* info_;
  CObjRef document_;
};

}  // namespace scx

#endif
