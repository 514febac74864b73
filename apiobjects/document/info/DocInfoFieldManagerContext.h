// The API object of a document's user-defined document-information fields
// (API type 643): adds, removes and lists fields and selects one of them.
#ifndef SCX_APIOBJECTS_DOCUMENT_DOCINFOFIELDMANAGERCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DOCINFOFIELDMANAGERCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CDocInfoFieldList;

class CDocInfoFieldManagerContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 643;

  // Over the field list of the document's information.
  explicit CDocInfoFieldManagerContext(const CObjRef& document) : document_(document) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // The field list of the document's information, or none.
  static CDocInfoFieldList* FieldListOf(const CObjRef& document);

 private:
  CObjRef document_;
};

}  // namespace scx

#endif
