/*
 * Keeps the linked list of document stacks, picks the current one and sends requests to it with
 * the application context as the last resort. Stacks are found by their document key or by the
 * 32-bit value hosts hold. The application and context objects come from installed factory
 * functions, so those must be set before a set is constructed. Two client values are kept for the
 * whole set and copied into its stacks.
 */
#include "routing/CommandStackSet.h"

#include <new>

#include "routing/Context.h"
#include "routing/RoutingStamp.h"

namespace scx {

namespace {

// Any factory may be left null and its object is then not made, but newApplication needs
// deleteApplication beside it, because the destructor calls that for any application it holds.
StackSetParts g_parts;

}  // namespace

void SetStackSetParts(const StackSetParts& parts) { g_parts = parts; }

// Every change of the set moves the routing stamp: which stack is current,
// and the stacks themselves.
CCommandStackSet::CCommandStackSet() {
  CRoutingStamp::Advance();
  AddStack();
  if (g_parts.newApplication) application_ = g_parts.newApplication();
  if (g_parts.newApplicationContext) applicationContext_ = g_parts.newApplicationContext(application_);
}

CCommandStackSet::~CCommandStackSet() {
  CRoutingStamp::Advance();
  // Stacks go before the application context and the application, so these still exist while the
  // stacks clear themselves.
  while (CEngineCommandStack* stack = stacks_) {
    stacks_ = stack->NextStack();
    delete stack;
  }
  current_ = nullptr;
  delete applicationContext_;
  applicationContext_ = nullptr;
  if (application_) g_parts.deleteApplication(application_);
  application_ = nullptr;
}

CEngineCommandStack* CCommandStackSet::AddStack() {
  auto* stack = new (std::nothrow) CEngineCommandStack();
  if (!stack) return nullptr;
  CRoutingStamp::Advance();
  // A new stack starts with the values set so far, as the request that set them reached only the
  // stacks existing then.
  stack->SetClientValue(0, clientValues_[0]);
  stack->SetClientValue(1, clientValues_[1]);
  stack->SetNextStack(stacks_);
  stacks_ = stack;
  current_ = stack;
  if (CContext* document = g_parts.newDocumentContext ? g_parts.newDocumentContext() : nullptr) {
    // A refused push leaves the document context without an owner, so it is deleted here; the
    // stack itself is kept.
    if (!stack->Push(*document, StackHooks::kRun)) delete document;
  }
  return stack;
}

CEngineCommandStack* CCommandStackSet::FindStack(const CObjRef& key) const {
  for (CEngineCommandStack* stack = stacks_; stack; stack = stack->NextStack()) {
    if (stack->Key() == key) return stack;
  }
  return nullptr;
}

CEngineCommandStack* CCommandStackSet::FindStackByKeyValue(uint32_t value) const {
  // Every stack without a key has the value 0, so 0 names none of them.
  if (!value) return nullptr;
  for (CEngineCommandStack* stack = stacks_; stack; stack = stack->NextStack()) {
    if (stack->KeyValue() == value) return stack;
  }
  return nullptr;
}

bool CCommandStackSet::DeleteStack(const CObjRef& key) {
  CEngineCommandStack* previous = nullptr;
  CEngineCommandStack* stack = stacks_;
  while (stack && !(stack->Key() == key)) {
    previous = stack;
    stack = stack->NextStack();
  }
  if (!stack) return false;
  if (previous) {
    previous->SetNextStack(stack->NextStack());
  } else {
    stacks_ = stack->NextStack();
  }
  // The newest remaining stack takes over. With C, B and A in the list and C current, deleting C
  // makes B current.
  if (current_ == stack) current_ = stacks_;
  CRoutingStamp::Advance();
  delete stack;
  // Deleting the last stack makes a fresh one without a key, which AddStack also makes current.
  if (!stacks_) AddStack();
  return true;
}

bool CCommandStackSet::ClearStack(const CObjRef& key) {
  CEngineCommandStack* stack = FindStack(key);
  if (!stack) return false;
  stack->Clear();
  return true;
}

bool CCommandStackSet::SetCurrentStack(const CObjRef& key) {
  CEngineCommandStack* stack = FindStack(key);
  if (!stack) return false;
  if (current_ != stack) CRoutingStamp::Advance();
  current_ = stack;
  return true;
}

RequestStatus CCommandStackSet::Dispatch(CRequest& request, DocumentLock lock) {
  if (request.GetKind() == kRequestSelect) {
    int16_t operation = 0;
    if (!request.GetArgShort(0, &operation)) return RequestStatus::kFailed;
    if (static_cast<uint16_t>(operation) == kOpSetClientValues) {
      for (int which = 0; which < 2; ++which) {
        int32_t value = 0;
        // Arguments 1 and 2 carry the two values, and 0 means leave as is: with 0 and 7, only the
        // second value changes, to 7 in the set and in every stack.
        if (!request.GetArgLong(static_cast<size_t>(which) + 1, &value) || value == 0) continue;
        clientValues_[which] = static_cast<uint32_t>(value);
        for (CEngineCommandStack* stack = stacks_; stack; stack = stack->NextStack()) {
          stack->SetClientValue(which, static_cast<uint32_t>(value));
        }
      }
    } else if (static_cast<uint16_t>(operation) == kOpClearFirstClientValue) {
      for (CEngineCommandStack* stack = stacks_; stack; stack = stack->NextStack()) stack->SetClientValue(0, 0);
    }
  }
  if (!current_) return RequestStatus::kFailed;
  // Requests that changed client values are still offered to the current stack, whose answer is
  // the one returned.
  return current_->Dispatch(request, applicationContext_, lock);
}

}  // namespace scx
