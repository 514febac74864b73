// Holders with which the engine sends itself nested requests, through the
// routing entry (as a host request goes) or straight to the command engine,
// and the free functions built on them. A nested request acts on whatever is
// newest on the current command stack; the path functions first select
// their target along a stored object path.
//
// Tests may install their own routes with ScopedRequestRoutes.
#ifndef SCX_API_ROUTING_REQUESTCALL_H
#define SCX_API_ROUTING_REQUESTCALL_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "routing/RequestPool.h"

namespace scx {

class CDynString;

// The route a nested request takes.
enum class CallRoute { kRoutingEntry, kEngine };

class CRequestCall {
 public:
  explicit CRequestCall(uint16_t kind);

  // Through the routing entry; true when the status is 1.
  bool Send();
  // Straight to the command engine; true when the status is 1.
  bool SendToEngine();
  bool SendBy(CallRoute route) { return route == CallRoute::kEngine ? SendToEngine() : Send(); }
  // Gives the request back now; nothing when none is held.
  void ReleaseRequest() { request_.reset(); }

  RequestStatus GetStatus() const { return status_; }
  bool IsDone() const { return status_ == RequestStatus::kDone; }
  CRequest* GetRequest() const { return request_.get(); }

 protected:
  RequestStatus status_ = RequestStatus::kFailed;
  PooledRequest request_;
};

class CSelectCall : public CRequestCall {
 public:
  explicit CSelectCall(uint16_t operation);
  // Empties the held request (taking a new one when none is held) for
  // another select-family operation.
  void Restart(uint16_t operation);
};

class CPrimitiveCall : public CRequestCall {
 public:
  explicit CPrimitiveCall(uint16_t primitive);

  // Appends the property id and sends; true only when the handler answered
  // done with the success value 1 in result 0.
  bool SendGetProperty(uint16_t property);
  // Each clears its out-value first (a string object is left as it is) and
  // sets the status to 0 when any step fails.
  bool GetShort(uint16_t property, int16_t* out);
  bool GetLong(uint16_t property, int32_t* out);
  // The text lives in the request: valid until the request is given back.
  bool GetText(uint16_t property, const char** out);
  bool GetTextCopy(uint16_t property, char* buffer, size_t size);
  bool GetString(uint16_t property, CDynString& out);

  bool SetShort(uint16_t property, int16_t value);
  bool SetLong(uint16_t property, int32_t value);
  bool SetText(uint16_t property, const char* text);

 private:
  bool Fail();
};

class CCommandCall : public CRequestCall {
 public:
  explicit CCommandCall(uint16_t command);
  CCommandCall(uint16_t command, const char* first, const char* second);
};

// The list primitive and a cursor over its text results.
class CListCall : public CPrimitiveCall {
 public:
  explicit CListCall(uint16_t listKind);
  // The list of a qualified kind: two 16-bit arguments.
  CListCall(uint16_t qualifier, uint16_t listKind);

  // The next text result, or false after the last (the cursor stays).
  bool NextText(const char** out);

 private:
  uint16_t cursor_ = 0;
};

// Free functions: each sends one request and gives it back before returning.
bool SendPrimitive(uint16_t primitive);
bool SendPrimitiveToEngine(uint16_t primitive);
bool HandSelectionToDocument();
bool TakeSelectionFromDocument();
bool SendPrimitiveWithText(uint16_t primitive, const char* text);
int16_t GetShortProperty(uint16_t property);
int32_t GetLongProperty(uint16_t property);
bool SetShortProperty(uint16_t property, int16_t value);
bool SetLongProperty(uint16_t property, int32_t value);
bool SetTextProperty(uint16_t property, const char* text);

// Path functions: walk an object path (0 walks nothing and acts on what is
// current), do the work on the newest selection, deselect every step. A
// path that does not select completely does no work and fails. The key,
// when not null, selects the last step.
bool SendPrimitiveOnPath(uint16_t path, uint16_t primitive, const char* key);
bool SendPrimitiveToChild(uint16_t apiType, uint16_t primitive, const char* key);
bool GetShortPropertyOnPath(uint16_t path, uint16_t property, int16_t* out, const char* key);
bool GetLongPropertyOnPath(uint16_t path, uint16_t property, int32_t* out, const char* key);
int16_t ReadShortPropertyOnPath(uint16_t path, uint16_t property, const char* key);
bool GetTextPropertyCopyOnPath(uint16_t path, uint16_t property, char* buffer, size_t size, const char* key);
bool GetStringPropertyOnPath(uint16_t path, uint16_t property, CDynString& out, const char* key);
bool SetShortPropertyOnPath(uint16_t path, uint16_t property, int16_t value, const char* key);
bool SetLongPropertyOnPath(uint16_t path, uint16_t property, int32_t value, const char* key);
bool SetTextPropertyOnPath(uint16_t path, uint16_t property, const char* text, const char* key);
// apiType 0 selects nothing first.
bool SetShortPropertyOfChild(uint16_t apiType, uint16_t property, int16_t value, const char* key);
// The selects go straight to the engine; the property request itself goes
// through the routing entry.
int32_t ReadLongPropertyOnEnginePath(uint16_t path, uint16_t property, const char* key);
// Writes *out only when the path selected (or is 0) and the value was read.
bool GetLongPropertyOnEnginePath(uint16_t path, uint16_t property, int32_t* out, const char* key);

// The string property reader the directories take: empty when the walk fails.
void GetStringPropertyOnPath(CDynString& out, uint16_t path, uint16_t property);

// Replaces the routes for the life of the scope; scopes nest. An empty
// route fails every request sent by it.
using RequestRoute = std::function<RequestStatus(CRequest&)>;
class ScopedRequestRoutes {
 public:
  ScopedRequestRoutes(RequestRoute routing, RequestRoute engine);
  ~ScopedRequestRoutes();
  ScopedRequestRoutes(const ScopedRequestRoutes&) = delete;
  ScopedRequestRoutes& operator=(const ScopedRequestRoutes&) = delete;

 private:
  RequestRoute routing_;
  RequestRoute engine_;
  const RequestRoute* previousRouting_;
  const RequestRoute* previousEngine_;
};

}  // namespace scx

#endif
