// The routing entry: the one path by which requests reach the handlers,
// host requests and the engine's own nested requests alike.
#ifndef SCX_API_ROUTING_APIDISPATCHER_H
#define SCX_API_ROUTING_APIDISPATCHER_H

#include <cstdint>

#include "routing/Request.h"

namespace scx {

class CDebugLog;
class CRequestLayer;
class CUserNameSources;

class CApiDispatcher {
 public:
  CApiDispatcher() = default;
  ~CApiDispatcher();
  CApiDispatcher(const CApiDispatcher&) = delete;
  CApiDispatcher& operator=(const CApiDispatcher&) = delete;

  // The command layer first (except for notifications), then the command
  // engine. 0 without an engine.
  static RequestStatus Route(CRequest& request);
  // The published routing entry, or null outside start-up and shut-down.
  static CApiDispatcher* Current();

  CRequestLayer* CommandLayer() const { return commandLayer_; }
  // Takes the layer over (null is allowed: requests then go to the engine).
  void InstallCommandLayer(CRequestLayer* layer);
  // The API instance's trace, or null.
  CDebugLog* DebugLog() const { return debugLog_; }
  CUserNameSources* UserNameSources();
  bool CreateUserNameSources();
  void DeleteUserNameSources();

 private:
  friend class CApiInstance;
  static void Publish(CApiDispatcher* dispatcher);
  // The layer, then the pool, the engine and everything they own.
  void TearDown();

  CRequestLayer* commandLayer_ = nullptr;
  CDebugLog* debugLog_ = nullptr;
  CUserNameSources* userNames_ = nullptr;
};

}  // namespace scx

#endif
