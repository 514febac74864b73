// The API object of a document's options (API type 130): the option flags,
// the field-code switch of the division options, four texts and three
// values.
#ifndef SCX_APIOBJECTS_DOCUMENT_DOCOPTIONSCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DOCOPTIONSCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CDocOptions;

class CDocOptionsContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 130;

  explicit CDocOptionsContext(const CObjRef& document) : document_(document) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // Values 94 and 103 are stored one below what hosts see, for 1 to 3.
  static uint16_t ShownValue(uint16_t stored);
  static uint16_t StoredValue(uint16_t shown);

 private:
  RequestStatus GetProperty(CDocOptions& options, uint16_t property, CRequest& request);
  RequestStatus SetProperty(CDocOptions& options, uint16_t property, CRequest& request);

  CObjRef document_;
};

}  // namespace scx

#endif
