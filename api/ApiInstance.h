// The process-wide state that start-up builds and shut-down tears down: the
// routing entry through which every request passes, the module handle and
// the debug trace.
#ifndef SCX_API_APIINSTANCE_H
#define SCX_API_APIINSTANCE_H

#include <cstdint>

#include "routing/ApiDispatcher.h"
#include "routing/DebugLog.h"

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
  CDebugLog& DebugLog() { return debugLog_; }
  void* ModuleHandle() const { return moduleHandle_; }

 private:
  CApiInstance() = default;

  CApiDispatcher dispatcher_;
  void* moduleHandle_ = nullptr;
  CDebugLog debugLog_;
};

}  // namespace scx

#endif
