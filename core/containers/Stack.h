// The stack on which API objects, select records and cleanup frames live.
// An element may refuse to be covered or popped, and hears when it is pushed,
// popped or uncovered. An element's next link points to the element below,
// its previous link to the element above.
#ifndef SCX_CORE_CONTAINERS_STACK_H
#define SCX_CORE_CONTAINERS_STACK_H

#include "core/containers/ListNode.h"

namespace scx {

class CStack;

class CStackElement : public CListNode {
 public:
  CStackElement() = default;
  ~CStackElement() override = default;

  // True allows `element` to be pushed on top of this one.
  virtual bool MayCover(CStack& stack, CStackElement& element);
  // True allows this element to be popped (asked only by pops with hooks).
  virtual bool MayPop(CStack& stack);
  virtual void OnPushed(CStack& stack);
  virtual void OnPopped(CStack& stack);
  // The element above this one was popped.
  virtual void OnUncovered(CStack& stack);

  CStackElement* GetBelow() const { return static_cast<CStackElement*>(GetNext()); }
};

enum class StackHooks : bool { kSkip, kRun };

class CStack : public CListNode {
 public:
  CStack() = default;
  // Pops and deletes what can be popped (PopAll).
  ~CStack() override;

  // Links the stack's own node between list neighbours and empties it.
  void Init(CListNode* next, CListNode* previous);

  // Pushes unless the top refuses to be covered. With hooks the element
  // hears OnPushed. False when refused.
  bool Push(CStackElement& element, StackHooks hooks);
  // The popped top, or null when the stack is empty or (with hooks) the top
  // refuses. The new top always hears OnUncovered; the popped element hears
  // OnPopped only with hooks.
  CStackElement* Pop(StackHooks hooks);
  // Pops with hooks and deletes each element until a pop answers null; an
  // element that refuses therefore stays, with everything below it.
  void PopAll();

  CStackElement* GetTop() const { return top_; }
  bool IsEmpty() const { return top_ == nullptr; }

 protected:
  // An element was pushed or popped (after its hooks ran), or Init emptied
  // the stack.
  virtual void OnElementsChanged() {}

 private:
  CStackElement* top_ = nullptr;
};

}  // namespace scx

#endif
