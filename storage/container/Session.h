// The session record of the container library, the allocator that routes the
// library's memory through the client's handlers, and error reporting.
#ifndef SCX_STORAGE_CONTAINER_SESSION_H
#define SCX_STORAGE_CONTAINER_SESSION_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "CMApi.h"

namespace scx::container {

struct Session;
struct Container;

// Error codes the library reports (the client's handler holds the texts).
enum ErrorCode : CMErrorNbr {
  kErrNoSessionMemory = 2,
  kErrNoMetaHandlerMemory = 3,
  kErrNoContainerMemory = 5,
  kErrNoMetaHandler = 6,
  kErrNullMetaHandler = 8,
  kErrMissingHandlers = 9,
  kErrNoTocIndexMemory = 10,
  kErrOpenWithNewFlags = 11,
  kErrBadMagic = 12,
  kErrBadVersion = 13,
  kErrTocShortRead = 14,
  kErrNoObjectMemory = 15,
  kErrKindConflict = 16,
  kErrNoPropertyMemory = 17,
  kErrContinuedTypeChanged = 18,
  kErrNoValueMemory = 19,
  kErrSegmentPastEnd = 20,
  kErrUndefinedObjects = 21,
  kErrAlreadyBaseType = 23,
  kErrTocWrite = 24,
  kErrNameWithoutText = 25,
  kErrNameWrite = 26,
  kErrDuplicateName = 27,
  kErrNameHoldsOtherValues = 28,
  kErrNoNameMemory = 29,
  kErrNameRead = 31,
  kErrNoNameReadMemory = 30,
  kErrNameNotTerminated = 32,
  kErrMixedContainers = 34,
  kErrMixedContainers3 = 35,
  kErrNoTocObject = 37,
  kErrNotConverting = 38,
  kErrDeletedObject = 41,
  kErrObjectOfOtherContainer = 42,
  kErrValueWithoutData = 43,
  kErrNewInFullParent = 44,
  kErrReleaseUnused = 45,
  kErrDuplicateType = 48,
  kErrNoSegments = 49,
  kErrDataWrite = 50,
  kErrWriteGlobalName = 51,
  kErrOffsetPastEnd = 52,
  kErrBadSeed = 54,
  kErrSeveralNames = 55,
  kErrNoName = 56,
  kErrNoNewValueHandler = 58,
  kErrBadFreeList = 57,
  kErrReferencedObjectGone = 59,
  kErrWrongKind = 60,
  kErrNotWritable = 61,
  kErrProtectedValue = 62,
  kErrBadTocValue = 64,
  kErrTocSizeDiffers = 65,
  kErrTocPatchMissing = 66,
  kErrDeleteStandardObject = 67,
  kErrDeleteProtectedProperty = 68,
  kErrDeleteProtectedValue = 69,
  kErrOpenAtEndSession = 70,
  kErrNoEmbeddedMemory = 72,
  kErrGenerationZero = 73,
  kErrOpenFromEmptyParent = 71,
  kErrNoBaseValue = 75,
  kErrNameOfOtherKind = 76,
  kErrValueInUse = 78,
  kErrNoAllocator = 79,
  kErrNoHandlerListMemory = 80,
  kErrMoveNotWritable = 81,
  kErrDeleteNotWritable = 82,
  kErrDefineImmediate = 83,
  kErrNoDynamicValueMemory = 84,
  kErrDynamicRecursion = 85,
  kErrNotOutermostLayer = 86,
  kErrBadMetaDataConversion = 90,
  kErrBadDeleteList = 91,
  kErrNoInitialDataMemory = 92,
  kErrReleaseBaseInRelease = 93,
  kErrNoDynamicOperations = 94,
  kErrBadContainerValue = 95,
  kErrContainerPatchMissing = 96,
  kErrSeveralUpdateFlags = 97,
  kErrNoTargetType = 98,
  kErrTargetNotDynamic = 99,
  kErrNoMetaDataHandler = 100,
  kErrNoValueBufferMemory = 101,
  kErrApplyUpdates = 102,
  kErrWriteUpdates = 103,
  kErrNewValuesPatchMissing = 105,
  kErrBadNewValuesToc = 106,
  kErrObjectIDZero = 107,
  kErrNoTouchMemory = 108,
  kErrUpdateObjectMissing = 109,
  kErrUpdatePropertyMissing = 110,
  kErrBadUpdateCode = 111,
  kErrUpdateValueMissing = 112,
  kErrUpdateGroupTargetMissing = 113,
  kErrUpdateGenerationZero = 114,
  kErrUpdateCountZero = 115,
  kErrUpdateInsertPastEnd = 116,
  kErrUpdateBaseTypesNotList = 118,
  kErrReferenceToOtherContainer = 119,
  kErrFlushStream = 121,
  kErrDynamicInUse = 122,
  kErrNoTocBufferMemory = 123,
  kErrInvalidTocCode = 124,
  kErrEntryPastBlock = 125,
  kErrFirstNotObject = 126,
  kErrReservedTocCode = 127,
  kErrLongSegment = 128,
  kErrObjectInUse = 129,
  kErrReleaseUnusedObject = 130,
  kErrReferenceListRead = 131,
  kErrNoReferenceList = 132,
  kErrZeroReferenceKey = 133,
};

// Thrown once an error has been reported and the handler returned: the
// current call gives up, and what it built is released while unwinding.
struct CallAbort {};

// Reports code with its inserts to the session's handler and returns when the
// handler does. A null session reports nothing.
void Report(Session* session, CMErrorNbr code, std::initializer_list<std::string_view> inserts = {});
[[noreturn]] void Fail(Session* session, CMErrorNbr code, std::initializer_list<std::string_view> inserts = {});

std::string DecimalText(int64_t value);
std::string HexText(uint32_t value);

void* SessionAllocate(Session* session, size_t size);
void SessionFree(Session* session, void* block);

// Routes a standard container's memory through the session. A failed
// allocation reports the allocator's code and gives up the call.
template <class T>
struct SessionAllocator {
  using value_type = T;
  Session* session = nullptr;
  Container* container = nullptr;  // named in the report when set
  CMErrorNbr code = kErrNoValueMemory;

  SessionAllocator(Session* s, Container* c, CMErrorNbr e) : session(s), container(c), code(e) {}
  template <class U>
  SessionAllocator(const SessionAllocator<U>& o) : session(o.session), container(o.container), code(o.code) {}

  T* allocate(size_t n);
  void deallocate(T* p, size_t) { SessionFree(session, p); }
  template <class U>
  bool operator==(const SessionAllocator<U>& o) const {
    return session == o.session;
  }
};

[[noreturn]] void FailAllocation(Session* session, Container* container, CMErrorNbr code);

// With code 0 a failed allocation throws std::bad_alloc, for a caller that
// reports with inserts of its own.
template <class T>
T* SessionAllocator<T>::allocate(size_t n) {
  void* p = n > SIZE_MAX / sizeof(T) ? nullptr : SessionAllocate(session, n * sizeof(T));
  if (!p) {
    if (code == 0) throw std::bad_alloc();
    FailAllocation(session, container, code);
  }
  return static_cast<T*>(p);
}

template <class T>
using SVector = std::vector<T, SessionAllocator<T>>;
using SString = std::basic_string<char, std::char_traits<char>, SessionAllocator<char>>;

// Byte-wise ordered table of names (metahandlers by type name, global names).
template <class V>
using NameTable = std::map<SString, V, std::less<>, SessionAllocator<std::pair<const SString, V>>>;

// Makes a record with the session's allocator; reports code when out of memory.
template <class T, class... A>
T* NewRecord(Session* session, Container* container, CMErrorNbr code, A&&... args) {
  void* p = SessionAllocate(session, sizeof(T));
  if (!p) FailAllocation(session, container, code);
  try {
    return new (p) T(std::forward<A>(args)...);
  } catch (...) {
    SessionFree(session, p);
    throw;
  }
}

template <class T>
void DeleteRecord(Session* session, T* record) {
  if (!record) return;
  record->~T();
  SessionFree(session, record);
}

struct Session {
  CMAllocMemoryHandler allocator = nullptr;
  CMFreeMemoryHandler deallocator = nullptr;
  CMErrorHandler errorHandler = nullptr;
  uint32_t radix = 256;
  Container* firstContainer = nullptr;
  Container* lastContainer = nullptr;
  NameTable<CMMetaHandler> metaHandlers;
  CMRefCon refCon = nullptr;
  bool validate = true;
  char message[256] = {};
  bool status = false;
  bool aborting = false;
  // While a layer opens its target: the depth the target gets; the target
  // belongs to the layer and stays off the list of open containers.
  bool openingTarget = false;
  uint32_t targetDepth = 0;
  const char* version = "CMVersion";
  Session* self = this;

  explicit Session(Session* s)
      : metaHandlers(SessionAllocator<std::pair<const SString, CMMetaHandler>>(s, nullptr, 0)) {}
};

inline Session* ToSession(CMSession s) { return reinterpret_cast<Session*>(s); }
inline CMSession ToHandle(Session* s) { return reinterpret_cast<CMSession>(s); }

// The session a handle names, or null when it names none.
Session* ValidSession(CMSession handle);
// Null when the metahandler lacks an operation a session needs, or memory ran out.
Session* StartSession(CMMetaHandler metaHandler, CMRefCon sessionRefCon);
void EndSession(Session* s, bool closeOpenContainers);
// Replaces the insert marks (^0, ^1, ...) of the text in buffer with the inserts.
void AddMessageInserts(char* buffer, size_t bufferSize, va_list inserts);

// Runs the body of an exported function: a reported error returns failResult.
// Anything else (the throw to a guarded call) passes on.
template <class R, class F>
R RunCall(R failResult, F&& body) {
  try {
    return body();
  } catch (const CallAbort&) { return failResult; }
}
template <class F>
void RunCall(F&& body) {
  try {
    body();
  } catch (const CallAbort&) {}
}

}  // namespace scx::container

#endif
