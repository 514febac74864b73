#include "api/application/CommandLayer.h"

#include <new>

#include "api/routing/CommandStack.h"

namespace scx {

CCommandLayer::CCommandLayer() : stack_(new (std::nothrow) CCommandStack()) {}

CCommandLayer::~CCommandLayer() { delete stack_; }

uint16_t CCommandLayer::HandleRequest(CRequest& request) {
  // Commands run here and nowhere else; the layer knows none yet.
  if (request.GetKind() == kRequestCommand) return kStatusFailed;
  if (!stack_) return kStatusNotHandled;
  return stack_->Dispatch(request, nullptr, false);
}

}  // namespace scx
