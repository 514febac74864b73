// The API object of a document's control record (API type 502): its flag
// bits, four texts and values, read and set directly.
#ifndef SCX_APIOBJECTS_DOCUMENT_DOCCONTROLCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DOCCONTROLCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CDocControl;

class CDocControlContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeDocControl;

  CDocControlContext(CDocControl* control, const CObjRef& document) : control_(control), document_(document) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  RequestStatus GetProperty(uint16_t property, CRequest& request);
  RequestStatus SetProperty(uint16_t property, CRequest& request);

  CDocControl* control_;
  CObjRef document_;
};

}  // namespace scx

#endif
