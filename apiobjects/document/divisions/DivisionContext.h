// The API object of a division that takes its document data from its owner
// (API type 522). It answers as the document object does, over the
// division, except for the operations that belong to the document at the
// bottom of the stack (adoption, edit steps, undo, selection hand-over),
// which it passes on down. While it stands on a stack it keeps its
// ancestors loaded.
#ifndef SCX_APIOBJECTS_DOCUMENT_DIVISIONCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DIVISIONCONTEXT_H

#include <vector>

#include "apiobjects/document/DocumentContext.h"

namespace scx {

class CDivisionContext : public CDocumentContext {
 public:
  static constexpr uint16_t kApiType = 522;

  explicit CDivisionContext(const CObjRef& division);
  ~CDivisionContext() override;

  // The document's API object: a division object for a division taking its
  // data from its owner, else a document object; none when memory fails.
  static CContext* MakeFor(CDocument& document);

  void OnPushed(CStack& stack) override;
  void OnPopped(CStack& stack) override;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  size_t AncestorCount() const { return ancestors_.size(); }

 private:
  // Parent first, the root document last; only while on a stack.
  std::vector<CObjRef> ancestors_;
};

}  // namespace scx

#endif
