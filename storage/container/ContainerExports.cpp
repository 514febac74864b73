// The exported container functions: opening, creating, closing, flushing,
// snapshots, merging and what a container tells about itself.
#include <cstring>

#include "storage/container/Records.h"

using namespace scx::container;

namespace {

// Turns a session handle into its record and throws CallAbort when ValidSession gives null, so
// callers use the result without a check of their own. Both callers do this inside RunCall's
// lambda, before anything is opened.
Session* SessionOf(CMSession handle) {
  Session* s = ValidSession(handle);
  if (!s) throw CallAbort{};
  return s;
}

}  // namespace

SCX_EXPORT CMContainer CMOpenContainer(CMSession session, CMRefCon attachmentRefCon, CMGlobalName typeName,
                                       CMContainerUseMode useFlags) {
  return RunCall<CMContainer>(nullptr, [&]() -> CMContainer {
    Session* s = SessionOf(session);
    // A null name ends the call here, before OpenContainerRecord is reached.
    if (!typeName) throw CallAbort{};
    return ToHandle(OpenContainerRecord(s, attachmentRefCon, typeName, useFlags));
  });
}

SCX_EXPORT CMContainer CMVOpenNewContainer(CMSession session, CMRefCon attachmentRefCon, CMGlobalName typeName,
                                           CMContainerUseMode useFlags, CMGeneration generation,
                                           CMFlagsArgument containerFlags, va_list targetTypeInitParams) {
  return RunCall<CMContainer>(nullptr, [&]() -> CMContainer {
    Session* s = SessionOf(session);
    if (!typeName) throw CallAbort{};
    va_list arguments;
    // Works on a copy because the record function takes a pointer to the list. Where va_list is an
    // array type, a parameter of it has become a plain pointer, and its address would not be a
    // va_list*. The caller's list also stays where it was.
    va_copy(arguments, targetTypeInitParams);
    // Pairs va_copy with va_end both on the normal return and when the open throws.
    struct End {
      va_list& list;
      ~End() { va_end(list); }
    } end{arguments};
    return ToHandle(OpenNewContainerRecord(s, attachmentRefCon, typeName, useFlags, generation,
                                           static_cast<CMContainerFlags>(containerFlags), &arguments));
  });
}

SCX_EXPORT CMContainer CMOpenNewContainer(CMSession session, CMRefCon attachmentRefCon, CMGlobalName typeName,
                                          CMContainerUseMode useFlags, CMGeneration generation,
                                          CMFlagsArgument containerFlags, ...) {
  va_list list;
  va_start(list, containerFlags);
  CMContainer result = nullptr;
  try {
    result = CMVOpenNewContainer(session, attachmentRefCon, typeName, useFlags, generation, containerFlags, list);
  } catch (...) {
    // va_start must be matched by va_end in this same function, so the list is ended before the
    // exception goes on; the normal return ends it below.
    va_end(list);
    throw;
  }
  va_end(list);
  return result;
}

SCX_EXPORT void CMCloseContainer(CMContainer container) {
  RunCall([&] { CloseContainerRecord(CheckContainer(container)); });
}

SCX_EXPORT void CMAbortContainer(CMContainer container) {
  RunCall([&] { AbortContainerRecord(CheckContainer(container)); });
}

SCX_EXPORT void CMFlushContainer(CMContainer container) {
  RunCall([&] { FlushContainerRecord(CheckContainer(container)); });
}

SCX_EXPORT void CMTakeSnapShot(CMContainer container, CMBoolean includeEmbedded) {
  // A nonzero includeEmbedded of whatever value counts as kInclude.
  RunCall([&] { TakeSnapShot(CheckContainer(container), includeEmbedded ? Embedded::kInclude : Embedded::kLeave); });
}

SCX_EXPORT void CMMergeContainer(CMContainer container, CMValue targetValue) {
  RunCall([&] {
    Container* c = CheckContainer(container);
    // A null targetValue is handed on as null; CheckValue runs only on one that is given.
    MergeContainerRecord(c, targetValue ? CheckValue(targetValue) : nullptr);
  });
}

// Fills only the outputs whose pointers are given. typeName comes without a length, so the caller
// must provide room for the whole name and its closing zero: a name of 7 characters writes 8
// bytes.
SCX_EXPORT void CMGetContainerInfo(CMContainer container, CMGeneration* generation, CMCount* blockSizeKB,
                                   CMContainerFlags* containerFlags, char* typeName, CMContainerModeFlags* openMode) {
  RunCall([&] {
    Container* c = CheckContainer(container);
    if (generation) *generation = c->generation;
    // Integer division, so a remainder smaller than kBlockUnit is dropped.
    if (blockSizeKB) *blockSizeKB = c->blockSize / kBlockUnit;
    if (containerFlags) *containerFlags = c->labelFlags;
    if (typeName) std::memcpy(typeName, c->typeName.c_str(), c->typeName.size() + 1);
    if (openMode) *openMode = OpenModeOf(c);
  });
}

SCX_EXPORT CMSession CMGetSession(CMContainer container) {
  return RunCall<CMSession>(nullptr, [&] { return ToHandle(CheckContainer(container)->session); });
}

SCX_EXPORT CMBoolean CMContainsValidLabel(CMValue value) {
  return RunCall<CMBoolean>(0, [&]() -> CMBoolean { return HoldsValidLabel(CheckValue(value)) ? 1 : 0; });
}

SCX_EXPORT const char* CMReturnContainerName(CMContainer container) {
  return RunCall<const char*>(nullptr, [&] { return ContainerName(CheckContainer(container)); });
}
