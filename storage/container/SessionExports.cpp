// The exported session functions: sessions, metahandlers, memory and error reporting.
#include <cstring>

#include "storage/container/Records.h"

using namespace scx::container;

SCX_EXPORT CMSession CMStartSession(CMMetaHandler metaHandler, CMRefCon sessionRefCon) {
  return ToHandle(StartSession(metaHandler, sessionRefCon));
}

SCX_EXPORT void CMEndSession(CMSession session, CMBoolean closeOpenContainers) {
  // A handle that ValidSession turns down ends nothing, and the caller gets no error back. Any
  // nonzero closeOpenContainers counts as true.
  if (Session* s = ValidSession(session)) EndSession(s, closeOpenContainers != 0);
}

SCX_EXPORT void CMAbortSession(CMSession session) {
  Session* s = ValidSession(session);
  // The flag is set before EndSession runs, so a nested abort of the same session, for example
  // from a handler called during the teardown, returns here instead of ending it twice.
  if (!s || s->aborting) return;
  s->aborting = true;
  EndSession(s, true);
}

SCX_EXPORT CMRefCon CMGetSessionRefCon(CMContainer container) {
  return RunCall<CMRefCon>(nullptr, [&] { return CheckContainer(container)->session->refCon; });
}

SCX_EXPORT void CMSetSessionRefCon(CMContainer container, CMRefCon refCon) {
  RunCall([&] { CheckContainer(container)->session->refCon = refCon; });
}

SCX_EXPORT CMPtr CMMalloc(CMSize size, CMSession session) {
  Session* s = ValidSession(session);
  // The session's own allocator does the work and receives its refCon, so the memory has to go
  // back through CMFree with the same session.
  return s ? s->allocator(size, s->refCon) : nullptr;
}

SCX_EXPORT void CMFree(CMPtr ptr, CMSession session) {
  Session* s = ValidSession(session);
  if (s && ptr) s->deallocator(ptr, s->refCon);
}

// Returns the handler that was replaced, or null when the name is new. A null metaHandler is
// stored like any other: the entry stays, and CMGetOperation then treats the name as having no
// handler.
SCX_EXPORT CMMetaHandler CMSetMetaHandler(CMSession session, CMGlobalName typeName, CMMetaHandler metaHandler) {
  Session* s = ValidSession(session);
  if (!s || !typeName) return nullptr;
  return RunCall<CMMetaHandler>(nullptr, [&]() -> CMMetaHandler {
    auto it = s->metaHandlers.find(std::string_view(typeName));
    if (it != s->metaHandlers.end()) {
      CMMetaHandler previous = it->second;
      it->second = metaHandler;
      return previous;
    }
    try {
      // The key is a copy of the name in session memory, so the caller's string need not outlive
      // the call.
      s->metaHandlers.emplace(SString(typeName, SessionAllocator<char>(s, nullptr, 0)), metaHandler);
    } catch (const std::bad_alloc&) { Fail(s, kErrNoMetaHandlerMemory, {typeName}); }
    return nullptr;
  });
}

SCX_EXPORT CMMetaHandler CMGetMetaHandler(CMSession session, CMGlobalName typeName) {
  Session* s = ValidSession(session);
  if (!s || !typeName) return nullptr;
  auto it = s->metaHandlers.find(std::string_view(typeName));
  return it == s->metaHandlers.end() ? nullptr : it->second;
}

SCX_EXPORT CMHandlerAddr CMGetOperation(CMType type, const char* operationType) {
  return RunCall<CMHandlerAddr>(nullptr, [&]() -> CMHandlerAddr {
    Object* t = CheckObject(type, Kind::kType);
    Container* c = t->container;
    // Counts the global name values over all properties of the type. Exactly one is accepted: two
    // fail with kErrSeveralNames, none with kErrNoName.
    size_t names = 0;
    for (const PropertyEntry& e : t->properties)
      for (const Value* v : e.values) names += (v->flags & kValGlobalName) ? 1 : 0;
    if (names > 1) FailIn(c, kErrSeveralNames, {"CMGetOperation"});
    if (names == 0 || !t->name) FailIn(c, kErrNoName, {"CMGetOperation"});
    auto it = c->session->metaHandlers.find(std::string_view(*t->name));
    if (it == c->session->metaHandlers.end() || !it->second) FailIn(c, kErrNoMetaHandler, {*t->name});
    // The handler found under the type's name picks the operation; its first argument is null
    // here.
    return it->second(nullptr, operationType);
  });
}

SCX_EXPORT char* CMVAddMsgInserts(char* buffer, CMSize bufferSize, va_list inserts) {
  AddMessageInserts(buffer, bufferSize, inserts);
  return buffer;
}

SCX_EXPORT char* CMAddMsgInserts(char* buffer, CMSize bufferSize, ...) {
  va_list list;
  va_start(list, bufferSize);
  char* result = CMVAddMsgInserts(buffer, bufferSize, list);
  va_end(list);
  return result;
}

SCX_EXPORT CMPtr CMVError(CMSession session, const char* message, va_list inserts) {
  Session* s = ValidSession(session);
  if (!s) return nullptr;
  // The message buffer holds 255 characters and the terminating zero.
  size_t n = message ? strnlen(message, sizeof(s->message) - 1) : 0;
  if (n) std::memcpy(s->message, message, n);
  // With a message of 300 characters n is 255, so the zero lands in the last byte; with a null
  // message n is 0 and the text is empty.
  s->message[n] = '\0';
  // The inserts are expanded in place in the session's one buffer, so the next CMVError on this
  // session overwrites the text passed to the handler.
  CMVAddMsgInserts(s->message, sizeof(s->message), inserts);
  return s->errorHandler(0, s->message);
}

SCX_EXPORT CMPtr CMError(CMSession session, const char* message, ...) {
  va_list list;
  va_start(list, message);
  CMPtr result = CMVError(session, message, list);
  va_end(list);
  return result;
}

SCX_EXPORT CMPtr CMOrvelError(CMSession session, CMErrorNbr code) {
  Session* s = ValidSession(session);
  // Only the code is passed here, while CMVError passes 0 and a finished text.
  return s ? s->errorHandler(code) : nullptr;
}
