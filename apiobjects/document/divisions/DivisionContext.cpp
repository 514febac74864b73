#include "apiobjects/document/divisions/DivisionContext.h"

#include <new>
#include <string>

#include "apiobjects/document/divisions/DivOptsContext.h"
#include "document/divisions/Document.h"

namespace scx {

namespace {

// A tree read from a file may loop: the climb to the root is bounded.
constexpr size_t kMostAncestors = 4096;

// The document object's first primitives (adoption, stack clearing, edit
// steps, undo and redo, the pasting of a document just read) are not in a
// division's table.
constexpr size_t kDocumentOnlyPrimitives = 18;

// The document object's first children (itself, a division by name and
// two it never makes) are not in a division's table.
constexpr size_t kDocumentOnlyChildren = 4;

// Operations that belong to the document at the bottom of the stack: the
// division passes them on down.
constexpr uint16_t kPassedOn[] = {21, 22, 26, 27, 28, 29, 31, 54, 97, 145, 164, 165, 166};

// Children made as the document object makes them.
constexpr uint16_t kDocumentChildren[] = {84, 127, 210, 313, 451, 494, 497, 502, 505, 533, 538};

template <size_t N>
bool Contains(const uint16_t (&list)[N], uint16_t id) {
  for (uint16_t entry : list) {
    if (entry == id) return true;
  }
  return false;
}

size_t EntrySize(const uint16_t* entry, uint16_t kind) {
  switch (kind) {
    case kTableProperty:
      return 5;
    case kTableClass:
      return 3u + entry[1];
    default:
      return 4u + entry[1];
  }
}

// The entries of one of the document object's tables from the skip-th on,
// headed by the division's API type.
std::vector<uint16_t> DivisionTable(const uint16_t* documentTable, uint16_t kind, size_t skip) {
  std::vector<uint16_t> table{CDivisionContext::kApiType};
  CTableWalker walker(documentTable, kind);
  size_t index = 0;
  while (const uint16_t* entry = walker.Next()) {
    if (index++ >= skip) table.insert(table.end(), entry, entry + EntrySize(entry, kind));
  }
  table.push_back(0);
  return table;
}

}  // namespace

CDivisionContext::CDivisionContext(const CObjRef& division) : CDocumentContext(division) {}

CDivisionContext::~CDivisionContext() = default;

CContext* CDivisionContext::MakeFor(CDocument& document) {
  CContext* context = nullptr;
  if (document.TakesDataFromOwner()) {
    context = new (std::nothrow) CDivisionContext(document.SelfRef());
  } else {
    context = new (std::nothrow) CDocumentContext(document.SelfRef());
  }
  if (context) context->SetDocumentCore(document.GetFoundry());
  return context;
}

void CDivisionContext::OnPushed(CStack&) {
  ancestors_.clear();
  CDocument* division = Document();
  CDocument* at = division ? division->GetParentDocument() : nullptr;
  for (; at && ancestors_.size() < kMostAncestors; at = at->GetParentDocument()) {
    ancestors_.push_back(at->SelfRef());
  }
}

void CDivisionContext::OnPopped(CStack&) { ancestors_.clear(); }

void CDivisionContext::GetDebugName(char* buffer, size_t size) {
  CDocument* division = Document();
  std::string name = "CDivisionContext: ";
  name += division ? division->CNamedTreeObject::GetName() : std::string("(None)");
  CopyDebugName(name.c_str(), buffer, size);
}

const uint16_t* CDivisionContext::ClassTable() {
  static const std::vector<uint16_t> table =
      DivisionTable(CDocumentContext::ClassTable(), kTableClass, kDocumentOnlyChildren);
  return table.data();
}

const uint16_t* CDivisionContext::PrimitiveTable() {
  static const std::vector<uint16_t> table =
      DivisionTable(CDocumentContext::PrimitiveTable(), kTablePrimitive, kDocumentOnlyPrimitives);
  return table.data();
}

const uint16_t* CDivisionContext::PropertyTable() {
  static const std::vector<uint16_t> table = DivisionTable(CDocumentContext::PropertyTable(), kTableProperty, 0);
  return table.data();
}

CContext* CDivisionContext::CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) {
  CDocument* division = Document();
  if (!division) return nullptr;
  if (childType == kApiType) {
    // Only this division answers to its own name.
    const char* name = nullptr;
    if (!request.GetArgString(2, &name)) return this;
    return division->CNamedTreeObject::GetName() == name ? this : nullptr;
  }
  if (childType == CDivOptsContext::kApiType) {
    return division->GetDivOpts() ? new (std::nothrow) CDivOptsContext(DocumentRef()) : nullptr;
  }
  if (Contains(kDocumentChildren, childType)) return CDocumentContext::CreateChild(stack, request, childType, refused);
  return nullptr;
}

bool CDivisionContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  if (childType == 127 && child != this) {
    delete child;
    return false;
  }
  return true;
}

RequestStatus CDivisionContext::Handle(uint16_t operation, CCommandStack& stack, CRequest& request) {
  if (Contains(kPassedOn, operation)) return RequestStatus::kNotMine;
  return CDocumentContext::Handle(operation, stack, request);
}

}  // namespace scx
