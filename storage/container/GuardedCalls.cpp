/*
 * Wraps the plain CM functions so that an error code thrown by client code comes back through an
 * error pointer. Each CMW function runs its plain counterpart through Guarded, which puts a
 * CMWFrame on the thread's chain for the length of the call. CMExcThrowException stores the code
 * in the innermost frame and throws a GuardedThrow naming it; the Guarded call that owns the frame
 * catches it, copies the code out and returns a fixed failure result. Calls may nest, since frames
 * are linked through outer and leave in reverse order.
 */
#include "storage/container/GuardedCalls.h"

#include <cstring>

namespace scx::container {
namespace {

// Written into a frame on entry and wiped on exit; CMExcThrowException compares it before it uses
// the frame.
constexpr uint8_t kFrameSignature[8] = {'C', 'M', 'W', 'F', 0x5A, 0xC3, 0x96, 0x0F};

// Head of the chain, one per thread, so a throw cannot reach a guarded call running on another
// thread.
thread_local CMWFrame* innermostFrame = nullptr;

// Carries the code to the frame that is to receive it.
struct GuardedThrow {
  // Tells frames apart by address. The frame lives on the stack of the Guarded call that catches
  // the throw, so it still exists during unwinding. A catch (...) in between has to rethrow, or
  // the code never arrives.
  CMWFrame* frame;
};

// Enters the frame on construction and leaves it on every path out.
class FrameScope {
 public:
  explicit FrameScope(CMWFrame& frame) : frame_(frame) {
    std::memcpy(frame_.signature, kFrameSignature, sizeof(kFrameSignature));
    frame_.error = kCMNoError;
    // The old head must be saved before the next line replaces it; the destructor puts it back.
    frame_.outer = innermostFrame;
    innermostFrame = &frame_;
  }
  ~FrameScope() {
    // Runs on a normal return and during unwinding alike, so the chain does not keep a pointer to
    // a frame whose call has ended.
    innermostFrame = frame_.outer;
    std::memset(frame_.signature, 0, sizeof(frame_.signature));
  }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

 private:
  CMWFrame& frame_;
};

// Runs call inside a new frame. The scope is declared after the frame and outside the try, so the
// frame is still entered while the catch block reads its code, and it is left before its memory
// goes. Exceptions other than GuardedThrow pass through, leaving *error at kCMNoError.
template <class R, class F>
R Guarded(CMErrorNbr* error, R failResult, F&& call) {
  CMWFrame frame;
  FrameScope scope(frame);
  if (error) *error = kCMNoError;
  try {
    return call();
  } catch (const GuardedThrow& thrown) {
    // A throw meant for another frame travels on to the Guarded call that owns it.
    if (thrown.frame != &frame) throw;
    // With a null error pointer the throw still ends here, and the caller sees nothing but
    // failResult.
    if (error) *error = frame.error;
    return failResult;
  }
}

template <class F>
void GuardedVoid(CMErrorNbr* error, F&& call) {
  // A dummy int result lets calls without a result share the same template.
  Guarded<int>(error, 0, [&] {
    call();
    return 0;
  });
}

}  // namespace

CMWFrame* InnermostGuardedFrame() { return innermostFrame; }

}  // namespace scx::container

using namespace scx::container;

// Ends the innermost guarded call with the given code. If one CMW call leads to a handler that
// makes a second CMW call, a throw inside the second ends only that one, and the first goes on.
// The code is stored in the frame before the throw because GuardedThrow carries just the pointer.
SCX_EXPORT void CMExcThrowException(CMErrorNbr code) {
  CMWFrame* frame = innermostFrame;
  // Without a live guarded call this returns normally, so the caller's code after the call keeps
  // running.
  if (!frame || std::memcmp(frame->signature, kFrameSignature, sizeof(kFrameSignature)) != 0) return;
  frame->error = code;
  throw GuardedThrow{frame};
}

SCX_EXPORT CMSession CMWStartSession(CMErrorNbr* error, CMMetaHandler metaHandler, CMRefCon sessionRefCon) {
  // The frame is tied to the thread and not to a session, so a throw while the session is still
  // being made is caught too and gives null.
  return Guarded<CMSession>(error, nullptr, [&] { return CMStartSession(metaHandler, sessionRefCon); });
}

SCX_EXPORT void CMWEndSession(CMErrorNbr* error, CMSession session, CMBoolean closeOpenContainers) {
  GuardedVoid(error, [&] { CMEndSession(session, closeOpenContainers); });
}

SCX_EXPORT CMMetaHandler CMWSetMetaHandler(CMErrorNbr* error, CMSession session, CMGlobalName typeName,
                                           CMMetaHandler metaHandler) {
  return Guarded<CMMetaHandler>(error, nullptr, [&] { return CMSetMetaHandler(session, typeName, metaHandler); });
}

SCX_EXPORT CMContainer CMWOpenContainer(CMErrorNbr* error, CMSession session, CMRefCon attachmentRefCon,
                                        CMGlobalName typeName, CMContainerUseMode useFlags) {
  return Guarded<CMContainer>(error, nullptr,
                              [&] { return CMOpenContainer(session, attachmentRefCon, typeName, useFlags); });
}

SCX_EXPORT CMContainer CMVWOpenNewContainer(CMErrorNbr* error, CMSession session, CMRefCon attachmentRefCon,
                                            CMGlobalName typeName, CMContainerUseMode useFlags, CMGeneration generation,
                                            CMFlagsArgument containerFlags, va_list targetTypeInitParams) {
  return Guarded<CMContainer>(error, nullptr, [&] {
    // CMVOpenNewContainer reads from its own copy of the list, so ending targetTypeInitParams
    // remains the job of whoever started it.
    return CMVOpenNewContainer(session, attachmentRefCon, typeName, useFlags, generation, containerFlags,
                               targetTypeInitParams);
  });
}

SCX_EXPORT CMContainer CMWOpenNewContainer(CMErrorNbr* error, CMSession session, CMRefCon attachmentRefCon,
                                           CMGlobalName typeName, CMContainerUseMode useFlags, CMGeneration generation,
                                           CMFlagsArgument containerFlags, ...) {
  va_list list;
  // va_start needs the last named parameter, and its type must be one that default argument
  // promotion leaves unchanged; keep to that when changing the signature.
  va_start(list, containerFlags);
  CMContainer result = nullptr;
  try {
    result =
        CMVWOpenNewContainer(error, session, attachmentRefCon, typeName, useFlags, generation, containerFlags, list);
  } catch (...) {
    va_end(list);
    throw;
  }
  va_end(list);
  return result;
}

SCX_EXPORT void CMWCloseContainer(CMErrorNbr* error, CMContainer container) {
  GuardedVoid(error, [&] { CMCloseContainer(container); });
}

SCX_EXPORT void CMWAbortContainer(CMErrorNbr* error, CMContainer container) {
  GuardedVoid(error, [&] { CMAbortContainer(container); });
}

SCX_EXPORT void CMWFlushContainer(CMErrorNbr* error, CMContainer container) {
  GuardedVoid(error, [&] { CMFlushContainer(container); });
}

SCX_EXPORT CMSession CMWGetSession(CMErrorNbr* error, CMContainer container) {
  return Guarded<CMSession>(error, nullptr, [&] { return CMGetSession(container); });
}

SCX_EXPORT CMType CMWRegisterType(CMErrorNbr* error, CMContainer container, CMGlobalName name) {
  return Guarded<CMType>(error, nullptr, [&] { return CMRegisterType(container, name); });
}

SCX_EXPORT CMProperty CMWRegisterProperty(CMErrorNbr* error, CMContainer container, CMGlobalName name) {
  return Guarded<CMProperty>(error, nullptr, [&] { return CMRegisterProperty(container, name); });
}

SCX_EXPORT CMObject CMWNewObject(CMErrorNbr* error, CMContainer container) {
  return Guarded<CMObject>(error, nullptr, [&] { return CMNewObject(container); });
}

SCX_EXPORT void CMWDeleteObject(CMErrorNbr* error, CMObject object) {
  GuardedVoid(error, [&] { CMDeleteObject(object); });
}

SCX_EXPORT void CMWReleaseObject(CMErrorNbr* error, CMObject object) {
  GuardedVoid(error, [&] { CMReleaseObject(object); });
}

SCX_EXPORT CMContainer CMWGetObjectContainer(CMErrorNbr* error, CMObject object) {
  return Guarded<CMContainer>(error, nullptr, [&] { return CMGetObjectContainer(object); });
}

SCX_EXPORT CMObject CMWGetNextObjectWithProperty(CMErrorNbr* error, CMContainer container, CMObject currObject,
                                                 CMProperty property) {
  // A null result can come from the plain function or from a caught throw; *error tells the two
  // apart.
  return Guarded<CMObject>(error, nullptr,
                           [&] { return CMGetNextObjectWithProperty(container, currObject, property); });
}

SCX_EXPORT CMValue CMVWNewValue(CMErrorNbr* error, CMObject object, CMProperty property, CMType type,
                                va_list dataInitParams) {
  return Guarded<CMValue>(error, nullptr, [&] { return CMVNewValue(object, property, type, dataInitParams); });
}

SCX_EXPORT CMValue CMWNewValue(CMErrorNbr* error, CMObject object, CMProperty property, CMType type, ...) {
  va_list list;
  va_start(list, type);
  CMValue result = nullptr;
  try {
    // As in CMWOpenNewContainer, the va_list form makes the frame and sets *error; this function
    // only starts and ends the list.
    result = CMVWNewValue(error, object, property, type, list);
  } catch (...) {
    va_end(list);
    throw;
  }
  va_end(list);
  return result;
}

SCX_EXPORT CMValue CMWUseValue(CMErrorNbr* error, CMObject object, CMProperty property, CMType type) {
  return Guarded<CMValue>(error, nullptr, [&] { return CMUseValue(object, property, type); });
}

SCX_EXPORT CMSize CMWGetValueSize(CMErrorNbr* error, CMValue value) {
  // A caught throw gives 0, which may also be a real size, so callers have to look at *error
  // before trusting it.
  return Guarded<CMSize>(error, 0, [&] { return CMGetValueSize(value); });
}

SCX_EXPORT CMSize CMWReadValueData(CMErrorNbr* error, CMValue value, CMPtr buffer, CMCount offset, CMSize maxSize) {
  return Guarded<CMSize>(error, 0, [&] { return CMReadValueData(value, buffer, offset, maxSize); });
}

SCX_EXPORT void CMWWriteValueData(CMErrorNbr* error, CMValue value, CMPtr buffer, CMCount offset, CMSize size) {
  // There is no result to show a failure, so *error is the only sign that a throw cut the write
  // short.
  GuardedVoid(error, [&] { CMWriteValueData(value, buffer, offset, size); });
}

SCX_EXPORT void CMWInsertValueData(CMErrorNbr* error, CMValue value, CMPtr buffer, CMCount offset, CMSize size) {
  GuardedVoid(error, [&] { CMInsertValueData(value, buffer, offset, size); });
}

SCX_EXPORT void CMWDeleteValueData(CMErrorNbr* error, CMValue value, CMCount offset, CMSize size) {
  GuardedVoid(error, [&] { CMDeleteValueData(value, offset, size); });
}

SCX_EXPORT void CMWMoveValue(CMErrorNbr* error, CMValue value, CMObject object, CMProperty property) {
  GuardedVoid(error, [&] { CMMoveValue(value, object, property); });
}

SCX_EXPORT void CMWDeleteValue(CMErrorNbr* error, CMValue value) {
  GuardedVoid(error, [&] { CMDeleteValue(value); });
}

SCX_EXPORT void CMWReleaseValue(CMErrorNbr* error, CMValue value) {
  GuardedVoid(error, [&] { CMReleaseValue(value); });
}

SCX_EXPORT uint8_t* CMWNewReference(CMErrorNbr* error, CMValue value, CMObject referencedObject,
                                    CMReference theReferenceData) {
  return Guarded<uint8_t*>(error, nullptr, [&] { return CMNewReference(value, referencedObject, theReferenceData); });
}

SCX_EXPORT CMObject CMWGetReferencedObject(CMErrorNbr* error, CMValue value, CMReference theReferenceData) {
  return Guarded<CMObject>(error, nullptr, [&] { return CMGetReferencedObject(value, theReferenceData); });
}
