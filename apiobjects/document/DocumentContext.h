// The API object of a document (API type 2). Every engine command stack has
// one at its bottom, made without a document; its primitive 21 adopts the
// document just read or a new one, and makes it the stack's key.
#ifndef SCX_APIOBJECTS_DOCUMENT_DOCUMENTCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DOCUMENTCONTEXT_H

#include "api/routing/Context.h"

namespace scx {

class CDocument;

class CDocumentContext : public CPersistentContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeDocument;

  CDocumentContext() = default;
  explicit CDocumentContext(const CObjRef& document);
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Execute(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CDocument* Document() const;
  // Whether the document a stack key names is locked for the engine.
  static bool IsKeyDocumentLocked(const CObjRef& key);

 private:
  RequestStatus Adopt(CCommandStack& stack, CRequest& request);
  RequestStatus ClearStack();
  RequestStatus GetProperty(CRequest& request);
  RequestStatus SetProperty(CRequest& request);

  CObjRef document_;
};

}  // namespace scx

#endif
