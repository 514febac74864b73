// The application command layer: the first handler of every routed request.
// It runs the commands and keeps a command stack of its own; until the
// command table and the user-interface objects exist it takes nothing, so
// every request goes on to the command engine.
#ifndef SCX_API_COMMANDLAYER_H
#define SCX_API_COMMANDLAYER_H

#include <cstdint>

#include "api/Request.h"

namespace scx {

class CCommandLayer {
 public:
  CCommandLayer() = default;
  CCommandLayer(const CCommandLayer&) = delete;
  CCommandLayer& operator=(const CCommandLayer&) = delete;

  // 2 passes the request on to the command engine.
  uint16_t HandleRequest(CRequest& request);
};

}  // namespace scx

#endif
