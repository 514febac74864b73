// The children a division walk goes down to.
#include "document/divisions/DivisionWalk.h"

#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionTreeNode.h"

namespace scx {

// Follows the sibling links and stops at the first repeat: links A, B, A give {A, B}. The set
// starts with the document itself, so a list that leads back to its own parent ends there too.
std::vector<CDocument*> ChildDocumentsOf(const CDocument& document) {
  std::vector<CDocument*> children;
  std::unordered_set<const CDocument*> seen{&document};
  for (CDocument* child = document.FirstChild(); child; child = child->NextSibling()) {
    if (!seen.insert(child).second) break;
    children.push_back(child);
  }
  return children;
}

std::vector<CDocument*> LoadedChildDocumentsOf(const CDocument& document) {
  std::vector<CDocument*> children;
  std::unordered_set<const CDocument*> seen;
  // Goes through the handles' Current() objects, not FirstChild() and NextSibling(), so that the
  // walk loads nothing.
  CObjectHandle* nodeHandle = document.TreeNodeRef().Get();
  auto* node = nodeHandle ? dynamic_cast<CDivisionTreeNode*>(nodeHandle->Current()) : nullptr;
  CObjectHandle* at = node ? node->FirstChild() : nullptr;
  while (at) {
    auto* child = dynamic_cast<CDocument*>(at->Current());
    if (!child || !seen.insert(child).second) break;
    children.push_back(child);
    CObjectHandle* childNodeHandle = child->TreeNodeRef().Get();
    auto* childNode = childNodeHandle ? dynamic_cast<CDivisionTreeNode*>(childNodeHandle->Current()) : nullptr;
    // The next link is in the child's own node: a child whose node is not in memory is still
    // listed, but ends the list.
    at = childNode ? childNode->NextDocument() : nullptr;
  }
  return children;
}

}  // namespace scx
