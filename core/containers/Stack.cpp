/*
 * Links elements through their own node links, top first, and lets them refuse or hear each
 * change.
 */
#include "core/containers/Stack.h"

namespace scx {

bool CStackElement::MayCover(CStack&, CStackElement&) { return true; }
bool CStackElement::MayPop(CStack&) { return true; }
void CStackElement::OnPushed(CStack&) {}
void CStackElement::OnPopped(CStack&) {}
void CStackElement::OnUncovered(CStack&) {}

// Only CStack's own OnElementsChanged runs from here, as the derived part is already gone.
CStack::~CStack() { PopAll(); }

void CStack::Init(CListNode* next, CListNode* previous) {
  LinkBetween(next, previous);
  top_ = nullptr;
  OnElementsChanged();
}

bool CStack::Push(CStackElement& element, StackHooks hooks) {
  if (top_) {
    // Asked before any link changes, so a refusal leaves the stack and the element untouched.
    if (!top_->MayCover(*this, element)) return false;
    top_->SetPrevious(&element);
  }
  element.SetNext(top_);
  element.SetPrevious(nullptr);
  top_ = &element;
  if (hooks == StackHooks::kRun) element.OnPushed(*this);
  OnElementsChanged();
  return true;
}

CStackElement* CStack::Pop(StackHooks hooks) {
  CStackElement* popped = top_;
  if (!popped) return nullptr;
  if (hooks == StackHooks::kRun && !popped->MayPop(*this)) return nullptr;
  // The top moves before the hooks run, so OnUncovered and OnPopped see the stack without the
  // popped element, which keeps its link to the one below until both return.
  top_ = popped->GetBelow();
  if (top_) {
    top_->SetPrevious(nullptr);
    top_->OnUncovered(*this);
  }
  if (hooks == StackHooks::kRun) popped->OnPopped(*this);
  popped->SetNext(nullptr);
  popped->SetPrevious(nullptr);
  OnElementsChanged();
  return popped;
}

void CStack::PopAll() {
  while (CStackElement* element = Pop(StackHooks::kRun)) delete element;
}

}  // namespace scx
