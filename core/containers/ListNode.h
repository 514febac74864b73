// The plain doubly linked node of transient lists (stacks, cursors, frames):
// no counting, no hooks, no stored form.
#ifndef SCX_CORE_CONTAINERS_LISTNODE_H
#define SCX_CORE_CONTAINERS_LISTNODE_H

namespace scx {

class CListNode {
 public:
  CListNode() = default;
  // Links the new node between its neighbours (either may be null).
  CListNode(CListNode* next, CListNode* previous) { LinkBetween(next, previous); }
  // Joins the neighbours to each other.
  virtual ~CListNode();

  CListNode(const CListNode&) = delete;
  CListNode& operator=(const CListNode&) = delete;

  void LinkBetween(CListNode* next, CListNode* previous);

  CListNode* GetNext() const { return next_; }
  CListNode* GetPrevious() const { return previous_; }
  void SetNext(CListNode* next) { next_ = next; }
  void SetPrevious(CListNode* previous) { previous_ = previous; }

 private:
  CListNode* next_ = nullptr;
  CListNode* previous_ = nullptr;
};

}  // namespace scx

#endif
