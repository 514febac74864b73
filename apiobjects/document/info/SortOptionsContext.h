// The API object of a document's sort options (API type 497): the option
// value, two option switches and two characters; its children 498 to 500
// show the three sort keys. Changes go straight into the document's record.
#ifndef SCX_APIOBJECTS_DOCUMENT_SORTOPTIONSCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_SORTOPTIONSCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

struct SortOptions;

class CSortOptionsContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 497;

  // Over the sort options of the document.
  explicit CSortOptionsContext(const CObjRef& document) : document_(document) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  SortOptions* Options() const;

  // The record lives as long as its document, which this keeps.
  CObjRef document_;
};

}  // namespace scx

#endif
