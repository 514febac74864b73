// The API object of a document (API type 2). Every engine command stack has
// one at its bottom, made without a document; its primitive 21 adopts the
// document just read or a new one, and makes it the stack's key. Through it
// a host reads and sets the document's flags and lock, brackets edit steps,
// undoes and redoes them, keeps named free properties and selects the
// document's children.
#ifndef SCX_APIOBJECTS_DOCUMENT_DOCUMENTCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DOCUMENTCONTEXT_H

#include "routing/Context.h"

namespace scx {

class CDocument;

class CDocumentContext : public CContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeDocument;

  CDocumentContext() = default;
  explicit CDocumentContext(const CObjRef& document);
  ~CDocumentContext() override;

  bool IsPersistent() override { return true; }
  // The element pushed on top gets this object's editing view and foundry.
  bool MayCover(CStack& stack, CStackElement& element) override;
  // The document's foundry while the document lives; none before primitive 21.
  CFoundry* GetDocumentCore() override;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  Decision CanSelectChild(uint16_t apiType, CRequest& request) override;
  Decision IsPrimitiveEnabled(uint16_t id, CRequest& request) override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  CDocument* Document() const;
  const CObjRef& DocumentRef() const { return document_; }
  // Whether the document a stack key names is locked for the engine.
  static bool IsKeyDocumentLocked(const CObjRef& key);

 private:
  RequestStatus Adopt(CCommandStack& stack, CRequest& request);
  RequestStatus ClearStack();
  RequestStatus BeginStep(CRequest& request);
  RequestStatus Undo(CRequest& request, int sign);
  RequestStatus HandOverSelection(CRequest& request);
  RequestStatus FreeProperty(uint16_t operation, CRequest& request);
  RequestStatus GetProperty(CRequest& request);
  RequestStatus SetProperty(CRequest& request);
  // The division-tree primitives (DocumentContextDivisions.cpp).
  RequestStatus HandleDivisionTree(uint16_t operation, CRequest& request);
  // Primitives 5 and 16: the document the application just read goes in
  // beside this division, or into it as an object.
  RequestStatus InsertDocumentJustRead(CDocument& document);
  RequestStatus PasteDocumentJustRead(CDocument& document, CRequest& request);
  // Whether some other group division would be left if this one went.
  bool IsDivisionDeletable();

  CObjRef document_;
};

}  // namespace scx

#endif
