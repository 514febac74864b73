#include "api/application/CommandLayer.h"

#include <new>

#include "api/routing/CommandStack.h"

namespace scx {

CCommandLayer::CCommandLayer() : stack_(new (std::nothrow) CCommandStack()) {}

CCommandLayer::~CCommandLayer() { delete stack_; }

RequestStatus CCommandLayer::HandleRequest(CRequest& request) {
  // Commands run here and nowhere else; the layer knows none yet.
  if (request.GetKind() == kRequestCommand) return RequestStatus::kFailed;
  if (!stack_) return RequestStatus::kNotMine;
  return stack_->Dispatch(request, nullptr, DocumentLock::kUnlocked);
}

}  // namespace scx
