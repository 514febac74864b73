#include "core/runtime/CleanupFrame.h"

#include "core/runtime/Exception.h"

namespace scx {

CStack& CCleanupFrame::CleanupStack() {
  // Never destroyed: its frames are locals, and destroying the stack would
  // delete those still on it when the process exits.
  static CStack* stack = new CStack;
  return *stack;
}

CCleanupFrame::CCleanupFrame() : registered_(CleanupStack().Push(*this, StackHooks::kRun)) {}

CCleanupFrame::~CCleanupFrame() {
  if (!registered_) return;
  CStack& stack = CleanupStack();
  // A frame not on top is unlinked from its neighbours by the node's destructor.
  if (stack.GetTop() == this) stack.Pop(StackHooks::kSkip);
}

bool CTryFrame::Catches(uint16_t kind) const {
  CException* current = GetCurrentException();
  return current && current->IsKindOf(kind);
}

}  // namespace scx
