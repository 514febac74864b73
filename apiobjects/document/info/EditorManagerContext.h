// The API object of a document's editor list (API type 505): adds and
// removes editors, lists their names and selects one editor's object.
#ifndef SCX_APIOBJECTS_DOCUMENT_EDITORMANAGERCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_EDITORMANAGERCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CEditorManagerContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeEditorManager;
  // The object of the document's current editor.
  static constexpr uint16_t kChildCurrentEditor = 506;

  explicit CEditorManagerContext(const CObjRef& document) : document_(document) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CObjRef document_;
};

}  // namespace scx

#endif
