/*
 * Joins a node to its neighbours and, when it is destroyed, joins those neighbours to each other.
 */
#include "core/containers/ListNode.h"

namespace scx {

CListNode::~CListNode() {
  if (previous_) previous_->next_ = next_;
  if (next_) next_->previous_ = previous_;
}

void CListNode::LinkBetween(CListNode* next, CListNode* previous) {
  next_ = next;
  previous_ = previous;
  if (next) next->previous_ = this;
  if (previous) previous->next_ = this;
}

}  // namespace scx
