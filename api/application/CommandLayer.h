// The application command layer: the first handler of every routed request.
// It runs the commands itself and offers every other request to a command
// stack of its own first. Until the command table and the user-interface
// objects exist it runs no command and its stack is empty, so commands fail
// and everything else goes on to the command engine.
#ifndef SCX_API_APPLICATION_COMMANDLAYER_H
#define SCX_API_APPLICATION_COMMANDLAYER_H

#include <cstdint>

#include "api/requests/Request.h"
#include "api/routing/RequestLayer.h"

namespace scx {

class CCommandStack;

class CCommandLayer : public CRequestLayer {
 public:
  CCommandLayer();
  ~CCommandLayer() override;
  CCommandLayer(const CCommandLayer&) = delete;
  CCommandLayer& operator=(const CCommandLayer&) = delete;

  // 2 passes the request on to the command engine.
  RequestStatus HandleRequest(CRequest& request) override;
  // None when it could not be allocated.
  CCommandStack* Stack() const { return stack_; }

 private:
  CCommandStack* stack_;
};

}  // namespace scx

#endif
