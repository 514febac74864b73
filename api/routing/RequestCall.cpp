/*
 * Lets the engine send itself requests: a call object takes a request from the pool, callers add
 * arguments to it, and Send or SendToEngine passes it through one of two replaceable routes. The
 * status of the last send stays in the object.
 */
#include "api/routing/RequestCall.h"

#include <utility>

#include "api/routing/ApiDispatcher.h"
#include "api/routing/CommandEngine.h"
#include "core/strings/DynString.h"

namespace scx {
namespace {

// The real routes unless a test installed its own.
RequestRoute& RoutingRoute() {
  // Built on first use, so a caller needs no set-up and no start-up order matters.
  static RequestRoute route = [](CRequest& request) { return CApiDispatcher::Route(request); };
  return route;
}

RequestRoute& EngineRoute() {
  static RequestRoute route = [](CRequest& request) { return CCommandEngine::SendRequest(request); };
  return route;
}

RequestStatus SendThrough(const RequestRoute& route, CRequest* request) {
  // A pool without a request to give, or an empty route installed by a scope, ends as kFailed
  // instead of a call through nothing.
  if (!request || !route) return RequestStatus::kFailed;
  return route(*request);
}

}  // namespace

CRequestCall::CRequestCall(uint16_t kind) : request_(AcquireRequest(kind)) {}

bool CRequestCall::Send() {
  status_ = SendThrough(RoutingRoute(), request_.get());
  return status_ == RequestStatus::kDone;
}

bool CRequestCall::SendToEngine() {
  status_ = SendThrough(EngineRoute(), request_.get());
  return status_ == RequestStatus::kDone;
}

CPrimitiveCall::CPrimitiveCall(uint16_t primitive) : CRequestCall(kRequestPrimitive) {
  // The number becomes argument 0, so what callers add afterwards starts at argument 1.
  if (request_) request_->AddArgShort(static_cast<int16_t>(primitive));
}

CCommandCall::CCommandCall(uint16_t command) : CRequestCall(kRequestCommand) {
  if (request_) request_->AddArgShort(static_cast<int16_t>(command));
}

// A result of 0 does not tell a failed walk from a property that holds 0.
int32_t ReadLongPropertyOnEnginePath(uint16_t, uint16_t, const char*) {
  // No API object can be selected along a path yet, so every walk fails.
  return 0;
}

void GetStringPropertyOnPath(CDynString& out, uint16_t, uint16_t) {
  // No API object can be selected along a path yet.
  out.Empty();
}

// Scopes may nest, provided that they end in reverse order, because each puts back the routes it
// found.
ScopedRequestRoutes::ScopedRequestRoutes(RequestRoute routing, RequestRoute engine)
    : previousRouting_(std::exchange(RoutingRoute(), std::move(routing))),
      previousEngine_(std::exchange(EngineRoute(), std::move(engine))) {}

ScopedRequestRoutes::~ScopedRequestRoutes() {
  RoutingRoute() = std::move(previousRouting_);
  EngineRoute() = std::move(previousEngine_);
}

}  // namespace scx
