// Holders with which the engine sends itself nested requests, through the
// routing entry (as a host request goes) or straight to the command engine.
//
// Least form: no object path selects anything yet. Tests may install their
// own routes with ScopedRequestRoutes.
#ifndef SCX_API_ROUTING_REQUESTCALL_H
#define SCX_API_ROUTING_REQUESTCALL_H

#include <cstdint>
#include <functional>

#include "api/requests/RequestPool.h"

namespace scx {

class CDynString;

class CRequestCall {
 public:
  explicit CRequestCall(uint16_t kind);

  // Through the routing entry; true when the status is 1.
  bool Send();
  // Straight to the command engine; true when the status is 1.
  bool SendToEngine();

  RequestStatus GetStatus() const { return status_; }
  CRequest* GetRequest() const { return request_.get(); }

 protected:
  RequestStatus status_ = RequestStatus::kFailed;
  PooledRequest request_;
};

class CPrimitiveCall : public CRequestCall {
 public:
  explicit CPrimitiveCall(uint16_t primitive);
};

class CCommandCall : public CRequestCall {
 public:
  explicit CCommandCall(uint16_t command);
};

// The 32-bit property of the object at the end of an object path, the
// selects sent straight to the engine; 0 on failure.
int32_t ReadLongPropertyOnEnginePath(uint16_t path, uint16_t property, const char* key);

// The string property of the object at the end of an object path into out;
// empty when the walk fails.
void GetStringPropertyOnPath(CDynString& out, uint16_t path, uint16_t property);

// Replaces the routes for the life of the scope.
using RequestRoute = std::function<RequestStatus(CRequest&)>;
class ScopedRequestRoutes {
 public:
  ScopedRequestRoutes(RequestRoute routing, RequestRoute engine);
  ~ScopedRequestRoutes();
  ScopedRequestRoutes(const ScopedRequestRoutes&) = delete;
  ScopedRequestRoutes& operator=(const ScopedRequestRoutes&) = delete;

 private:
  RequestRoute previousRouting_;
  RequestRoute previousEngine_;
};

}  // namespace scx

#endif
