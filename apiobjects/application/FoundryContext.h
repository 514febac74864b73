// The API object of a foundry (API type 84): the registry of a document's
// or the application's named styles, layouts, contents and markers. Hosts
// select its named objects as children, make new ones by API type, ask for
// names, list them, and sweep, discard or clear what the foundry holds.
#ifndef SCX_APIOBJECTS_APPLICATION_FOUNDRYCONTEXT_H
#define SCX_APIOBJECTS_APPLICATION_FOUNDRYCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CFoundry;

class CFoundryContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeFoundry;

  // A document's foundry is served while its document is: the document is
  // held counted, and once it has let its foundry go every request answers
  // 0. The application's foundries live as long as the application.
  explicit CFoundryContext(CFoundry* foundry);
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // Content children are deleted here, without their deselect.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // The foundry served; none once its document is gone.
  CFoundry* Foundry() const;

 private:
  CContext* CreateStyleChild(CFoundry& foundry, const char* name);
  RequestStatus SetProperty(CFoundry& foundry, CRequest& request);
  RequestStatus GetProperty(CFoundry& foundry, CRequest& request);
  RequestStatus Clear(CFoundry& foundry, CRequest& request);
  RequestStatus DiscardStyle(CFoundry& foundry, CRequest& request);
  RequestStatus AddToTransferList(CFoundry& foundry, CRequest& request);
  // Copies a named object or styles into the foundry a code names (18,
  // and 256 as the short form without a new name).
  RequestStatus CopyToFoundry(CFoundry& foundry, CRequest& request, bool shortForm);
  // Takes over what a foundry's transfer lists hold (19).
  RequestStatus TakeOver(CFoundry& foundry, CRequest& request);

  // Making, testing and listing objects by API type.
  RequestStatus Create(CFoundry& foundry, CRequest& request);
  RequestStatus CreateLayout(CFoundry& foundry, CRequest& request);
  RequestStatus CreateStyle(CFoundry& foundry, CRequest& request);
  RequestStatus NameExists(CFoundry& foundry, CRequest& request);
  RequestStatus List(CFoundry& foundry, CRequest& request);

  CFoundry* foundry_;
  CObjRef document_;
};

}  // namespace scx

#endif
