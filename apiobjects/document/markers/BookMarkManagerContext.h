// The API object of a foundry's bookmarks (API type 313): adds and removes
// bookmarks, lists and translates their names, proposes a free name, and
// selects one bookmark's object.
#ifndef SCX_APIOBJECTS_DOCUMENT_BOOKMARKMANAGERCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_BOOKMARKMANAGERCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CFoundry;

class CBookMarkManagerContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 313;
  // Children: a bookmark by its own name, or by its marker's name.
  static constexpr uint16_t kChildByName = 309;
  static constexpr uint16_t kChildByMarkerName = 314;

  // The foundry is served while its document keeps it.
  explicit CBookMarkManagerContext(CFoundry* foundry);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CFoundry* Foundry() const;

 private:
  RequestStatus Add(CFoundry& foundry, CRequest& request);
  RequestStatus Remove(CFoundry& foundry, CRequest& request);
  RequestStatus List(CFoundry& foundry, CRequest& request);
  RequestStatus Translate(CFoundry& foundry, CRequest& request);
  RequestStatus Property(CFoundry& foundry, uint16_t operation, CRequest& request);

  CFoundry* foundry_;
  CObjRef document_;
};

}  // namespace scx

#endif
