// The process-wide state that start-up builds and shut-down tears down: the
// routing entry through which every request passes, the module handle and
// the debug trace.
#ifndef SCX_API_APIINSTANCE_H
#define SCX_API_APIINSTANCE_H

#include <cstdint>

#include "api/DebugLog.h"
#include "api/Request.h"

namespace scx {

class CCommandLayer;
class CUserNameSources;

class CApiDispatcher {
 public:
  CApiDispatcher() = default;
  ~CApiDispatcher();
  CApiDispatcher(const CApiDispatcher&) = delete;
  CApiDispatcher& operator=(const CApiDispatcher&) = delete;

  // The one path to the handlers: the command layer first (except for
  // notifications), then the command engine. 0 without an engine.
  static uint16_t Route(CRequest& request);
  // The published routing entry, or null outside start-up and shut-down.
  static CApiDispatcher* Current();

  CCommandLayer* CommandLayer() const { return command_layer_; }
  bool CreateCommandLayer();
  CUserNameSources* UserNameSources();
  bool CreateUserNameSources();
  void DeleteUserNameSources();

 private:
  friend class CApiInstance;
  // The pool, the engine and everything they own, then the layer.
  void TearDown();

  CCommandLayer* command_layer_ = nullptr;
  CUserNameSources* user_names_ = nullptr;
};

class CApiInstance {
 public:
  // The initialised instance, or null.
  static CApiInstance* Current();

  // The start-up steps in their order; false when a step that reports
  // failure failed (everything it made is gone again).
  static bool Initialize();
  // Tears everything down; false when there was nothing to tear down.
  static bool Terminate();

  virtual ~CApiInstance();

  CApiDispatcher& Dispatcher() { return dispatcher_; }
  CDebugLog& DebugLog() { return debug_log_; }
  void* ModuleHandle() const { return module_handle_; }

 private:
  CApiInstance() = default;

  CApiDispatcher dispatcher_;
  void* module_handle_ = nullptr;
  CDebugLog debug_log_;
};

}  // namespace scx

#endif
