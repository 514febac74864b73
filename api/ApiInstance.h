// The process-wide state that start-up builds and shut-down tears down: the
// routing entry through which every request passes, the module handle and
// the debug trace.
#ifndef SCX_API_APIINSTANCE_H
#define SCX_API_APIINSTANCE_H

#include <cstdint>

#include "api/routing/ApiDispatcher.h"
#include "api/routing/DebugLog.h"

namespace scx {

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
