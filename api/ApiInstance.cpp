#include "api/ApiInstance.h"

#include <new>

#include "api/CommandEngine.h"
#include "api/CommandLayer.h"
#include "api/RequestPool.h"
#include "core/AtomTable.h"
#include "core/UserNameSources.h"

namespace scx {

namespace {

CApiInstance* g_instance = nullptr;
CApiDispatcher* g_dispatcher = nullptr;

}  // namespace

CApiDispatcher* CApiDispatcher::Current() { return g_dispatcher; }

CApiDispatcher::~CApiDispatcher() {
  TearDown();
  DeleteUserNameSources();
}

uint16_t CApiDispatcher::Route(CRequest& request) {
  CApiDispatcher* dispatcher = g_dispatcher;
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
  CRequestPool::Destroy();
  delete command_layer_;
  command_layer_ = nullptr;
}

CApiInstance* CApiInstance::Current() { return g_instance; }

bool CApiInstance::Initialize() {
  if (g_instance) return false;
  auto* instance = new (std::nothrow) CApiInstance();
  if (!instance) return false;
  g_instance = instance;
  g_dispatcher = &instance->dispatcher_;
  if (!InitAtomTable()) {
    Terminate();
    return false;
  }
  instance->dispatcher_.CreateUserNameSources();
  if (CRequestPool::Create()) instance->dispatcher_.CreateCommandLayer();
  return true;
}

bool CApiInstance::Terminate() {
  CApiInstance* instance = g_instance;
  if (!instance) return false;
  delete instance;
  g_instance = nullptr;
  g_dispatcher = nullptr;
  FreeAtomTable();
  return true;
}

CApiInstance::~CApiInstance() {
  dispatcher_.DeleteUserNameSources();
  debug_log_.FreeFileName();
  dispatcher_.TearDown();
}

}  // namespace scx
