#include "api/ApiInstance.h"

#include <new>

#include "api/requests/RequestPool.h"
#include "api/routing/RequestCall.h"
#include "core/runtime/Directories.h"
#include "core/strings/AtomTable.h"

namespace scx {

namespace {

CApiInstance* g_instance = nullptr;

}  // namespace

CApiInstance* CApiInstance::Current() { return g_instance; }

bool CApiInstance::Initialize() {
  if (g_instance) return false;
  auto* instance = new (std::nothrow) CApiInstance();
  if (!instance) return false;
  g_instance = instance;
  CApiDispatcher::Publish(&instance->dispatcher_);
  SetStringPropertyReader(&GetStringPropertyOnPath);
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
  CApiDispatcher::Publish(nullptr);
  SetStringPropertyReader(nullptr);
  FreeAtomTable();
  return true;
}

CApiInstance::~CApiInstance() {
  dispatcher_.DeleteUserNameSources();
  debugLog_.FreeFileName();
  dispatcher_.TearDown();
}

}  // namespace scx
