/*
 * Offers a request to the command layer first and, when the layer does not handle it, sends it to
 * the command engine. Callers reach the dispatcher through one published pointer. Its command
 * layer and user name sources are made on demand and deleted with it.
 */
#include "api/routing/ApiDispatcher.h"

#include <new>

#include "api/application/CommandLayer.h"
#include "api/requests/RequestPool.h"
#include "api/routing/CommandEngine.h"
#include "core/runtime/UserNameSources.h"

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

uint16_t CApiDispatcher::Route(CRequest& request) {
  CApiDispatcher* dispatcher = g_dispatcher;
  // Notifications bypass the layer, and so does every request while no dispatcher is published or
  // its layer is not made.
  if (dispatcher && dispatcher->command_layer_ && request.GetKind() != kRequestNotification) {
    uint16_t status = dispatcher->command_layer_->HandleRequest(request);
    if (status != kStatusNotHandled) return status;
  }
  if (!CCommandEngine::Instance()) return kStatusFailed;
  return CCommandEngine::SendRequest(request);
}

bool CApiDispatcher::CreateCommandLayer() {
  if (!command_layer_) command_layer_ = new (std::nothrow) CCommandLayer();
  return command_layer_ != nullptr;
}

CUserNameSources* CApiDispatcher::UserNameSources() {
  // Made on first use by any caller that finds them missing.
  CreateUserNameSources();
  return user_names_;
}

bool CApiDispatcher::CreateUserNameSources() {
  if (!user_names_) user_names_ = new (std::nothrow) CUserNameSources();
  return user_names_ != nullptr;
}

void CApiDispatcher::DeleteUserNameSources() {
  delete user_names_;
  user_names_ = nullptr;
}

void CApiDispatcher::TearDown() {
  // The pool goes first, and the command engine that it owns with it, before the layer is deleted.
  CRequestPool::Destroy();
  delete command_layer_;
  command_layer_ = nullptr;
}

}  // namespace scx
