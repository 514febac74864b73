// The API object of one editor (API type 501): its name and initials, the
// three markup settings a host may change, and the objects over its markup
// fonts, text attributes and colour, which it takes back when they are
// deselected. A change to the editor whose id the document's current editor
// has reaches the current editor too.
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
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // The editor shown while the document's list or its current copy is it;
  // none once it was removed (the list deletes an editor it removes).
  CEditor* Editor() const;

 private:
  RequestStatus GetProperty(CRequest& request);
  RequestStatus SetProperty(CRequest& request);
  // The other copy a change to the editor reaches: the current editor's
  // list entry when the editor is the current copy, else the current copy
  // when it has the editor's id; none otherwise.
  CEditor* OtherCopyOf(CEditor& editor) const;

  CObjRef document_;
  CEditor* editor_ = nullptr;
};

}  // namespace scx

#endif
