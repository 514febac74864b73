#include "routing/ApiDispatcher.h"

#include <new>

#include "core/runtime/UserNameSources.h"
#include "routing/CommandEngine.h"
#include "routing/RequestLayer.h"
#include "routing/RequestPool.h"

namespace scx {

namespace {

CApiDispatcher* g_dispatcher = nullptr;

}  // namespace

CApiDispatcher* CApiDispatcher::Current() { return g_dispatcher; }

void CApiDispatcher::Publish(CApiDispatcher* dispatcher) { g_dispatcher = dispatcher; }

CApiDispatcher::~CApiDispatcher() {
  TearDown();
  DeleteUserNameSources();
}

RequestStatus CApiDispatcher::Route(CRequest& request) {
  CApiDispatcher* dispatcher = g_dispatcher;
  if (dispatcher && dispatcher->commandLayer_ && request.GetKind() != kRequestNotification) {
    RequestStatus status = dispatcher->commandLayer_->HandleRequest(request);
    if (status != RequestStatus::kNotMine) return status;
  }
  if (!CCommandEngine::Instance()) return RequestStatus::kFailed;
  return CCommandEngine::SendRequest(request);
}

void CApiDispatcher::InstallCommandLayer(CRequestLayer* layer) {
  delete commandLayer_;
  commandLayer_ = layer;
}

CUserNameSources* CApiDispatcher::UserNameSources() {
  // Made on first use by any caller that finds them missing.
  CreateUserNameSources();
  return userNames_;
}

bool CApiDispatcher::CreateUserNameSources() {
  if (!userNames_) userNames_ = new (std::nothrow) CUserNameSources();
  return userNames_ != nullptr;
}

void CApiDispatcher::DeleteUserNameSources() {
  delete userNames_;
  userNames_ = nullptr;
}

void CApiDispatcher::TearDown() {
  // The layer first: its stack's contexts still talk to the engine on the
  // way out. Requests routed meanwhile go straight to the engine.
  CRequestLayer* layer = commandLayer_;
  commandLayer_ = nullptr;
  delete layer;
  CRequestPool::Destroy();
}

}  // namespace scx
