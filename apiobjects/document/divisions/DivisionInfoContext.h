// The API object of a division's information (API type 533): its page
// layout and the content it shows, names, kind, file text and flag word,
// and the document flag that hides the division from the listings.
#ifndef SCX_APIOBJECTS_DOCUMENT_DIVISIONINFOCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DIVISIONINFOCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CDivisionInfo;
class CDocument;

class CDivisionInfoContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 533;

  // Over the information record's handle.
  explicit CDivisionInfoContext(const CObjRef& info) : info_(info) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // The colour is taken back; the story object goes here; the others stay
  // with the stack.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CDivisionInfo* Info() const;
  RequestStatus GetProperty(CDivisionInfo& info, uint16_t property, CRequest& request);
  RequestStatus SetProperty(CDivisionInfo& info, uint16_t property, CRequest& request);
  RequestStatus SetText(CDivisionInfo& info, uint16_t property, const char* text);

  CObjRef info_;
};

}  // namespace scx

#endif
