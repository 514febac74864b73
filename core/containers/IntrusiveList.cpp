/*
 * Keeps the two ends of a chain whose links live in the nodes themselves, and deletes the nodes
 * when the list owns them.
 */
#include "core/containers/IntrusiveList.h"

namespace scx {

CIntrusiveList::~CIntrusiveList() { DeleteAll(); }

CListNode* CIntrusiveList::Append(CListNode* node) {
  node->LinkBetween(nullptr, last_);
  if (!first_) first_ = node;
  last_ = node;
  return node;
}

CListNode* CIntrusiveList::Prepend(CListNode* node) {
  node->LinkBetween(first_, nullptr);
  if (!last_) last_ = node;
  first_ = node;
  return node;
}

void CIntrusiveList::Remove(CListNode* node) {
  // The ends move while the node still has its links, since its neighbours become the new ends.
  if (first_ == node) first_ = node->GetNext();
  if (last_ == node) last_ = node->GetPrevious();
  if (CListNode* previous = node->GetPrevious()) previous->SetNext(node->GetNext());
  if (CListNode* next = node->GetNext()) next->SetPrevious(node->GetPrevious());
  // Cleared links keep the node's destructor, which joins the neighbours it still points to, from
  // reaching back into the list.
  node->SetNext(nullptr);
  node->SetPrevious(nullptr);
}

void CIntrusiveList::DeleteAll() {
  if (mode_ == kDoesNotOwn) return;
  while (CListNode* node = first_) {
    Remove(node);
    delete node;
  }
}

uint16_t CIntrusiveList::Count() const {
  uint16_t n = 0;
  for (CListNode* node = first_; node; node = node->GetNext()) ++n;
  return n;
}

// An index past the end gives null.
CListNode* CIntrusiveList::GetAt(uint16_t index) const {
  CListNode* node = first_;
  for (uint16_t i = 0; node && i < index; ++i) node = node->GetNext();
  return node;
}

}  // namespace scx
