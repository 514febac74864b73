// The API object of a document (API type 2). Every engine command stack has
// one at its bottom, made without a document; adopting a document and the
// document's primitives and properties come with the document model.
#ifndef SCX_APIOBJECTS_DOCUMENT_DOCUMENTCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DOCUMENTCONTEXT_H

#include "api/routing/Context.h"

namespace scx {

class CDocumentContext : public CPersistentContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeDocument;

  CDocumentContext() = default;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
};

}  // namespace scx

#endif
