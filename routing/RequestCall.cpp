/*
 * Builds nested requests in leased pool entries, sends them by one of two routes and reads the
 * answers back. A holder's constructor puts the operation id in argument 0, later calls append the
 * rest, and a send stores the route's status for the getters to act on. The lease can be empty
 * when no request could be had, so the holders test it before use. The free functions wrap a
 * short-lived holder, and the path versions keep a walker alive around it so that the selection
 * lasts until the answer is in. Two global route pointers, set by a scope object, take precedence
 * over the real routes.
 */
#include "routing/RequestCall.h"

#include <cstring>
#include <utility>

#include "core/strings/DynString.h"
#include "routing/ApiDispatcher.h"
#include "routing/CommandEngine.h"
#include "routing/ObjectPath.h"
#include "routing/ProtocolIds.h"

namespace scx {
namespace {

// Routes a test installed in place of the real ones; null while none is.
// The real routes are called directly: every nested request takes one.
const RequestRoute* g_routingOverride = nullptr;
const RequestRoute* g_engineOverride = nullptr;

// An empty std::function would throw when called, so it is answered with kFailed like a missing
// request.
RequestStatus SendThrough(const RequestRoute& route, CRequest* request) {
  if (!request || !route) return RequestStatus::kFailed;
  return route(*request);
}

}  // namespace

CRequestCall::CRequestCall(uint16_t kind) : request_(AcquireRequest(kind)) {}

// An installed override wins even when its function is empty; the real dispatcher is used only
// while the pointer is null. The status is stored as answered, so after a false return GetStatus
// still tells kNotMine or kStop from kFailed.
bool CRequestCall::Send() {
  if (g_routingOverride) {
    status_ = SendThrough(*g_routingOverride, request_.get());
  } else {
    status_ = request_ ? CApiDispatcher::Route(*request_) : RequestStatus::kFailed;
  }
  return status_ == RequestStatus::kDone;
}

bool CRequestCall::SendToEngine() {
  if (g_engineOverride) {
    status_ = SendThrough(*g_engineOverride, request_.get());
  } else {
    status_ = request_ ? CCommandEngine::SendRequest(*request_) : RequestStatus::kFailed;
  }
  return status_ == RequestStatus::kDone;
}

// The cast to a signed short keeps the 16 bits: operation 40000 passes as -25536 and is stored as
// 40000 again by AddArgShort.
CSelectCall::CSelectCall(uint16_t operation) : CRequestCall(kRequestSelect) {
  if (request_) request_->AddArgShort(static_cast<int16_t>(operation));
}

// The status is reset first so that IsDone cannot report the previous send. Reset empties both
// lists and the error but does not touch the kind, which is why it is set again. Texts read from
// the earlier results are no longer valid afterwards.
void CSelectCall::Restart(uint16_t operation) {
  status_ = RequestStatus::kFailed;
  if (request_) {
    request_->Reset();
    request_->SetKind(kRequestSelect);
  } else {
    request_ = AcquireRequest(kRequestSelect);
  }
  if (request_) request_->AddArgShort(static_cast<int16_t>(operation));
}

CPrimitiveCall::CPrimitiveCall(uint16_t primitive) : CRequestCall(kRequestPrimitive) {
  if (request_) request_->AddArgShort(static_cast<int16_t>(primitive));
}

// Overwrites a kDone from the route when the answer turned out unusable, so that IsDone agrees
// with the false returned.
bool CPrimitiveCall::Fail() {
  status_ = RequestStatus::kFailed;
  return false;
}

// The property id becomes argument 1, behind the operation id. A good answer holds the short 1 in
// result 0 and the value in result 1. Arguments only accumulate, so use a holder for one get or
// set. When the send itself fails the route's status is kept here, but the typed getters then
// replace it with kFailed.
bool CPrimitiveCall::SendGetProperty(uint16_t property) {
  if (!request_ || !request_->AddArgShort(static_cast<int16_t>(property))) return Fail();
  if (!Send()) return false;
  int16_t flag = 0;
  if (!request_->GetResultShort(0, &flag) || flag != 1) return Fail();
  return true;
}

// The value must have exactly the type asked for: a long in result 1 makes this fail, with no
// conversion.
bool CPrimitiveCall::GetShort(uint16_t property, int16_t* out) {
  *out = 0;
  if (!SendGetProperty(property) || !request_->GetResultShort(1, out)) return Fail();
  return true;
}

bool CPrimitiveCall::GetLong(uint16_t property, int32_t* out) {
  *out = 0;
  if (!SendGetProperty(property) || !request_->GetResultLong(1, out)) return Fail();
  return true;
}

bool CPrimitiveCall::GetText(uint16_t property, const char** out) {
  *out = nullptr;
  if (!SendGetProperty(property) || !request_->GetResultString(1, out)) return Fail();
  return true;
}

// A size of 0 still sends the request but then fails, since even a text without characters needs
// one byte for its terminator.
bool CPrimitiveCall::GetTextCopy(uint16_t property, char* buffer, size_t size) {
  if (buffer && size) buffer[0] = '\0';
  if (!SendGetProperty(property) || !request_->GetResultStringCopy(1, buffer, size)) {
    if (buffer && size) buffer[0] = '\0';
    return Fail();
  }
  return true;
}

// Nothing clears the string object before the send, so a caller that needs a defined value after a
// failure must empty it itself.
bool CPrimitiveCall::GetString(uint16_t property, CDynString& out) {
  if (!SendGetProperty(property) || !request_->GetResultStringObject(1, out)) return Fail();
  return true;
}

// The id goes in argument 1 and the value in argument 2. If either cannot be added, nothing is
// sent. Unlike a get, a set asks for no success value in the results: kDone is enough.
bool CPrimitiveCall::SetShort(uint16_t property, int16_t value) {
  if (!request_ || !request_->AddArgShort(static_cast<int16_t>(property)) || !request_->AddArgShort(value)) {
    return Fail();
  }
  return Send();
}

bool CPrimitiveCall::SetLong(uint16_t property, int32_t value) {
  if (!request_ || !request_->AddArgShort(static_cast<int16_t>(property)) || !request_->AddArgLong(value)) {
    return Fail();
  }
  return Send();
}

// A null pointer is replaced by a literal, so argument 2 is a text in either case.
bool CPrimitiveCall::SetText(uint16_t property, const char* text) {
  if (!request_ || !request_->AddArgShort(static_cast<int16_t>(property)) ||
      !request_->AddArgString(text ? text : "")) {
    return Fail();
  }
  return Send();
}

CCommandCall::CCommandCall(uint16_t command) : CRequestCall(kRequestCommand) {
  if (request_) request_->AddArgShort(static_cast<int16_t>(command));
}

// Delegating first puts the command id in argument 0, ahead of the two texts in arguments 1 and 2.
CCommandCall::CCommandCall(uint16_t command, const char* first, const char* second) : CCommandCall(command) {
  if (request_) {
    request_->AddArgString(first ? first : "");
    request_->AddArgString(second ? second : "");
  }
}

CListCall::CListCall(uint16_t listKind) : CPrimitiveCall(kOpListStackKeys) {
  if (request_) request_->AddArgShort(static_cast<int16_t>(listKind));
}

// The list kind moves to argument 2 here, behind the qualifier; in the other constructor it is
// argument 1.
CListCall::CListCall(uint16_t qualifier, uint16_t listKind) : CPrimitiveCall(kOpListStackKeys) {
  if (request_) {
    request_->AddArgShort(static_cast<int16_t>(qualifier));
    request_->AddArgShort(static_cast<int16_t>(listKind));
  }
}

// Send first: until then there are no results and this answers false. A result of another type
// still returns true, with a null text, and the cursor moves on, so callers must check the
// pointer.
bool CListCall::NextText(const char** out) {
  if (!request_ || cursor_ >= request_->GetResultCount()) return false;
  *out = nullptr;
  request_->GetResultString(cursor_, out);
  ++cursor_;
  return true;
}

// The temporary holder lives to the end of the statement, so the request is back in the pool
// before the caller goes on.
bool SendPrimitive(uint16_t primitive) { return CPrimitiveCall(primitive).Send(); }

bool SendPrimitiveToEngine(uint16_t primitive) { return CPrimitiveCall(primitive).SendToEngine(); }

bool HandSelectionToDocument() { return SendPrimitiveToEngine(kOpGiveSelection); }

bool TakeSelectionFromDocument() { return SendPrimitiveToEngine(kOpTakeSelection); }

bool SendPrimitiveWithText(uint16_t primitive, const char* text) {
  CPrimitiveCall call(primitive);
  if (!call.GetRequest() || !call.GetRequest()->AddArgString(text ? text : "")) return false;
  return call.Send();
}

// A failed read returns 0, just like a stored 0. GetShortPropertyOnPath with path 0 makes the same
// read and reports the difference.
int16_t GetShortProperty(uint16_t property) {
  int16_t value = 0;
  CPrimitiveCall(kOpGetProperty).GetShort(property, &value);
  return value;
}

int32_t GetLongProperty(uint16_t property) {
  int32_t value = 0;
  CPrimitiveCall(kOpGetProperty).GetLong(property, &value);
  return value;
}

bool SetShortProperty(uint16_t property, int16_t value) {
  return CPrimitiveCall(kOpSetProperty).SetShort(property, value);
}

bool SetLongProperty(uint16_t property, int32_t value) {
  return CPrimitiveCall(kOpSetProperty).SetLong(property, value);
}

bool SetTextProperty(uint16_t property, const char* text) {
  return CPrimitiveCall(kOpSetProperty).SetText(property, text);
}

namespace {

// Path 0 selects nothing and counts as reached.
bool Reached(uint16_t path, const CObjectPathWalker& walker) { return path == 0 || walker.IsSelected(); }

}  // namespace

// The walker must be a named local: its selection has to last through the send, and its destructor
// runs after the return value is computed.
bool SendPrimitiveOnPath(uint16_t path, uint16_t primitive, const char* key) {
  CObjectPathWalker walker(path, SelectKey::Text(key));
  return Reached(path, walker) && SendPrimitive(primitive);
}

// Type 0 gets no exemption here, unlike in SetShortPropertyOfChild: without a selection nothing is
// sent.
bool SendPrimitiveToChild(uint16_t apiType, uint16_t primitive, const char* key) {
  CObjectSelector selector(apiType, SelectKey::Text(key));
  return selector.IsSelected() && SendPrimitive(primitive);
}

bool GetShortPropertyOnPath(uint16_t path, uint16_t property, int16_t* out, const char* key) {
  *out = 0;
  CObjectPathWalker walker(path, SelectKey::Text(key));
  return Reached(path, walker) && CPrimitiveCall(kOpGetProperty).GetShort(property, out);
}

bool GetLongPropertyOnPath(uint16_t path, uint16_t property, int32_t* out, const char* key) {
  *out = 0;
  CObjectPathWalker walker(path, SelectKey::Text(key));
  return Reached(path, walker) && CPrimitiveCall(kOpGetProperty).GetLong(property, out);
}

int16_t ReadShortPropertyOnPath(uint16_t path, uint16_t property, const char* key) {
  int16_t value = 0;
  GetShortPropertyOnPath(path, property, &value, key);
  return value;
}

bool GetTextPropertyCopyOnPath(uint16_t path, uint16_t property, char* buffer, size_t size, const char* key) {
  // Cleared before the walk, because GetTextCopy, which also clears it, is not reached when the
  // path fails.
  if (buffer && size) buffer[0] = '\0';
  CObjectPathWalker walker(path, SelectKey::Text(key));
  return Reached(path, walker) && CPrimitiveCall(kOpGetProperty).GetTextCopy(property, buffer, size);
}

bool GetStringPropertyOnPath(uint16_t path, uint16_t property, CDynString& out, const char* key) {
  CObjectPathWalker walker(path, SelectKey::Text(key));
  return Reached(path, walker) && CPrimitiveCall(kOpGetProperty).GetString(property, out);
}

bool SetShortPropertyOnPath(uint16_t path, uint16_t property, int16_t value, const char* key) {
  CObjectPathWalker walker(path, SelectKey::Text(key));
  return Reached(path, walker) && SetShortProperty(property, value);
}

bool SetLongPropertyOnPath(uint16_t path, uint16_t property, int32_t value, const char* key) {
  CObjectPathWalker walker(path, SelectKey::Text(key));
  return Reached(path, walker) && SetLongProperty(property, value);
}

bool SetTextPropertyOnPath(uint16_t path, uint16_t property, const char* text, const char* key) {
  CObjectPathWalker walker(path, SelectKey::Text(key));
  return Reached(path, walker) && SetTextProperty(property, text);
}

// With type 0 the selector's state is ignored and the property is set on whatever is current.
bool SetShortPropertyOfChild(uint16_t apiType, uint16_t property, int16_t value, const char* key) {
  CObjectSelector selector(apiType, SelectKey::Text(key));
  if (apiType != 0 && !selector.IsSelected()) return false;
  return SetShortProperty(property, value);
}

bool GetLongPropertyOnEnginePath(uint16_t path, uint16_t property, int32_t* out, const char* key) {
  CEngineObjectPathWalker walker(path, SelectKey::Text(key));
  if (!Reached(path, walker)) return false;
  // GetLong zeroes its output before sending, so it gets a local: a caller's 7 is still 7 after a
  // failed read.
  int32_t value = 0;
  if (!CPrimitiveCall(kOpGetProperty).GetLong(property, &value)) return false;
  *out = value;
  return true;
}

int32_t ReadLongPropertyOnEnginePath(uint16_t path, uint16_t property, const char* key) {
  int32_t value = 0;
  GetLongPropertyOnEnginePath(path, property, &value, key);
  return value;
}

// Takes no key, and turns any failure into an empty string, where the overload it calls may leave
// the old text.
void GetStringPropertyOnPath(CDynString& out, uint16_t path, uint16_t property) {
  if (!GetStringPropertyOnPath(path, property, out, nullptr)) out.Empty();
}

// The globals point at this object's own members, so it must stay where it is while installed.
// Members are initialised in declaration order, so both routes exist before their addresses are
// published.
ScopedRequestRoutes::ScopedRequestRoutes(RequestRoute routing, RequestRoute engine)
    : routing_(std::move(routing)),
      engine_(std::move(engine)),
      previousRouting_(std::exchange(g_routingOverride, &routing_)),
      previousEngine_(std::exchange(g_engineOverride, &engine_)) {}

// Scopes must end in reverse order of creation: an inner one puts the outer's routes back, and the
// outermost restores null and with it the real routes.
ScopedRequestRoutes::~ScopedRequestRoutes() {
  g_routingOverride = previousRouting_;
  g_engineOverride = previousEngine_;
}

}  // namespace scx
