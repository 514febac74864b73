#include "api/ApiInstance.h"

#include <new>

#include "api/ApiReference.h"
#include "api/LayerHooks.h"
#include "application/CommandLayer.h"
#include "core/runtime/UserNameSources.h"
#include "core/strings/AtomTable.h"
#include "core/values/BorderSides.h"
#include "core/values/LocaleSettings.h"
#include "layout/frames/OleObject.h"
#include "routing/RequestPool.h"
#include "storage/ContainerSession.h"
#include "storage/NativeDocHandler.h"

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
  instance->dispatcher_.debugLog_ = &instance->debugLog_;
  CApiDispatcher::Publish(&instance->dispatcher_);
  InstallLayerHooks();
  if (!InitializeHook() || !InitAtomTable()) {
    Terminate();
    return false;
  }
  instance->dispatcher_.CreateUserNameSources();
  // The native document handler is made on first use.
  ForgetNativeDocHandler();
  if (CRequestPool::Create()) {
    CreateRootReferences();
    instance->dispatcher_.InstallCommandLayer(new (std::nothrow) CCommandLayer());
  }
  return true;
}

bool CApiInstance::Terminate() {
  CApiInstance* instance = g_instance;
  if (!instance) return false;
  TerminateHook();
  delete instance;
  g_instance = nullptr;
  CApiDispatcher::Publish(nullptr);
  FreeLineStyleDefinitions();
  // The locale texts are atoms, so they go before the table.
  FreeLocaleSettings();
  FreeAtomTable();
  return true;
}

CApiInstance::~CApiInstance() {
  dispatcher_.DeleteUserNameSources();
  debugLog_.FreeFileName();
  // The references go before the pool and the engine, as they came after.
  if (CRequestPool::Exists()) DestroyRootReferences();
  dispatcher_.TearDown();
  DeleteNativeDocHandler();
  // Documents are gone: so are the items of missing OLE objects, whose
  // storage closes before the session that holds its container ends.
  ReleaseProcessOleStorage();
  // The container session and its cached storage go too,
  // so a later SCXInitialize starts a new one.
  EndContainerSession();
}

}  // namespace scx
