// The API object of one bookmark (API type 309): its value, its options
// and its names.
#ifndef SCX_APIOBJECTS_DOCUMENT_BOOKMARKCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_BOOKMARKCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CFoundry;

class CBookMarkContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 309;
  static constexpr uint16_t kChildByMarkerName = 314;

  // By own name for type 309, by marker name for any other; without a
  // name, or when it finds nothing, the first bookmark of the table.
  CBookMarkContext(const CFoundry& foundry, const char* name, uint16_t type);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  RequestStatus GetProperty(CRequest& request);
  RequestStatus SetProperty(CRequest& request);

  CObjRef bookmark_;
};

}  // namespace scx

#endif
