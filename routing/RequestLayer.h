// A handler that sees every routed request before the command engine: the
// application's command layer, which sits above the request framework and
// is installed by the composition root at start-up.
#ifndef SCX_API_ROUTING_REQUESTLAYER_H
#define SCX_API_ROUTING_REQUESTLAYER_H

#include <cstdint>

#include "routing/Request.h"

namespace scx {

class CRequestLayer {
 public:
  virtual ~CRequestLayer() = default;
  // kNotMine passes the request on to the command engine.
  virtual RequestStatus HandleRequest(CRequest& request) = 0;
};

}  // namespace scx

#endif
