// The API object of one user-defined document-information field (API type
// 604): its name, value and kind.
#ifndef SCX_APIOBJECTS_DOCUMENT_DOCINFOFIELDCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DOCINFOFIELDCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CDocInfoField;
class CDocInfoFieldList;

class CDocInfoFieldContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 604;

  // The field of that name in the document's field list, or the list's
  // first field when no name is given.
  CDocInfoFieldContext(const CObjRef& document, const char* name);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // The field shown while its list still holds it; none once it was
  // removed (the list deletes a field it removes).
  CDocInfoField* Field() const;

 private:
  CDocInfoFieldList* List() const;
  RequestStatus GetProperty(CRequest& request);
  RequestStatus SetProperty(CRequest& request);

  CObjRef document_;
  CDocInfoField* field_ = nullptr;
};

}  // namespace scx

#endif
