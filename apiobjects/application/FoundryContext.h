// The API object of a foundry (API type 84): the registry of a document's
// or the application's named styles, layouts, contents and markers. Hosts
// select its named objects as children and make new ones by API type.
#ifndef SCX_APIOBJECTS_APPLICATION_FOUNDRYCONTEXT_H
#define SCX_APIOBJECTS_APPLICATION_FOUNDRYCONTEXT_H

#include "routing/Context.h"

namespace scx {

class CFoundry;

class CFoundryContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeFoundry;

  explicit CFoundryContext(CFoundry* foundry) : foundry_(foundry) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // Content children are deleted here, without their deselect.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CFoundry* Foundry() const { return foundry_; }

 private:
  RequestStatus Create(CRequest& request);
  RequestStatus CreateLayout(CRequest& request);
  RequestStatus List(CRequest& request);
  void ListLayouts(CRequest& request, const char* typeName, const char* after);
  RequestStatus AddToTransferList(CRequest& request);
  RequestStatus NameExists(CRequest& request);
  RequestStatus ListFilterProperty(uint16_t operation, CRequest& request);
  bool StyleNameExists(const char* name, bool hiddenToo);

  CFoundry* foundry_;
};

}  // namespace scx

#endif
