/*
 * Finds, stores and unlinks list nodes that carry an atom as their name. Searches run forward from
 * the node they are called on, so a search of the whole list has to start at its head.
 */
#include "core/values/NamedListNode.h"

#include "core/object/ObjectStream.h"

namespace scx {

bool CNamedListNode::ReadInit(CObjectStream& stream) {
  if (!name_.Read(stream)) {
    name_.Release();
    return false;
  }
  return stream.SkipExtensionBlocks();
}

void CNamedListNode::Write(CObjectStream& stream) const {
  name_.Write(stream);
  stream.WriteEndOfBlocks();
}

size_t CNamedListNode::StoredSize(CObjectStream& stream) const { return name_.StoredSize(stream) + 2; }

CNamedListNode* CNamedListNode::FindByName(const char* text) {
  if (!text) return nullptr;
  int32_t atom = FindAtom(text);
  if (atom == kNoAtom) return nullptr;
  return FindByAtom(atom);
}

CNamedListNode* CNamedListNode::FindByAtom(int32_t atom) {
  for (CNamedListNode* node = this; node; node = node->NextNamed())
    if (node->name_.GetAtom() == atom) return node;
  return nullptr;
}

// Both neighbours are fetched before this node's links are cleared, so they can be joined to each
// other. The node itself is not deleted.
void CNamedListNode::Destroy() {
  name_.Release();
  CListNode* next = GetNext();
  CListNode* previous = GetPrevious();
  if (next) next->SetPrevious(previous);
  if (previous) previous->SetNext(next);
  SetNext(nullptr);
  SetPrevious(nullptr);
}

}  // namespace scx
