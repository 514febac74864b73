#include "core/object/CallbackList.h"

namespace scx {

const CObjRef& CCallbackHolder::Create(void* user, CallbackFunction function) {
  auto* holder = new CCallbackHolder(user, function);
  holder->SetRefCount(0);
  return holder->SelfRef();
}

const CObjRef& CCallbackList::Create() {
  auto* list = new CCallbackList;
  list->SetRefCount(0);
  return list->SelfRef();
}

CCallbackList::~CCallbackList() = default;

void CCallbackList::Fire(void* argument) {
  // The list may lose its last count to a callback.
  CObjRef self(this);
  CCallbackHolder* outer = cursor_;
  for (auto* at = first_.As<CCallbackHolder>(); at;) {
    cursor_ = static_cast<CCallbackHolder*>(at->Next());
    // The walk's own count: a holder that removes itself lives to return.
    CObjRef hold(at);
    at->Call(argument);
    at = cursor_;
  }
  cursor_ = outer;
}

void CCallbackList::Add(CallbackFunction function, void* user) {
  CObjRef holder(CCallbackHolder::Create(user, function));
  holder.As<CCallbackHolder>()->LinkAfter(&first_, nullptr);
}

bool CCallbackList::Remove(CallbackFunction function, void* user) {
  CCallbackHolder* previous = nullptr;
  for (auto* at = first_.As<CCallbackHolder>(); at; at = static_cast<CCallbackHolder*>(at->Next())) {
    if (at->Matches(user, function)) {
      // A walk in progress goes on after the holder.
      if (cursor_ == at) cursor_ = static_cast<CCallbackHolder*>(at->Next());
      at->Unlink(&first_, previous);
      return true;
    }
    previous = at;
  }
  return false;
}

size_t CCallbackList::Count() const {
  size_t n = 0;
  for (auto* at = first_.As<CCallbackHolder>(); at; at = static_cast<CCallbackHolder*>(at->Next())) ++n;
  return n;
}

}  // namespace scx
