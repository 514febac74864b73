// The API object of one editor (API type 501): its name and initials, and
// the three markup settings a host may change. A change to the editor whose
// id the document's current editor has reaches the current editor too.
#ifndef SCX_APIOBJECTS_DOCUMENT_EDITORCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_EDITORCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CDocument;
class CEditor;

class CEditorContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeEditor;

  // The editor of that name, or the document's current editor when no name
  // is given or no editor has it.
  CEditorContext(const CObjRef& document, const char* name);
  CEditorContext(const CObjRef& document, CEditor* editor);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CEditor* Editor() const { return editor_; }

 private:
  RequestStatus GetProperty(CRequest& request);
  RequestStatus SetProperty(CRequest& request);

  CObjRef document_;
  CEditor* editor_ = nullptr;
};

}  // namespace scx

#endif
